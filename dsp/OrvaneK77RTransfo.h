#pragma once

#include <cstddef>
#include <vector>

/**
    Saturation model of the channel's output transformer.

    The signal is taken as the voltage across a winding: a leaky integrator (2.5 ms) turns it into
    a flux, the flux passes a tanh saturation whose drive is inversely proportional to an
    envelope (5 ms) of the signal and the flux, mixed 1.4 : -0.4 with the linear flux, and the
    matching leaky differentiator turns the result back into a voltage. Because the drive follows
    the envelope, the amount of saturation depends on the shape and frequency of the signal
    rather than its level (above the envelope floor of 0.001), and the gain stays close to 1:
    low frequencies, which carry more flux, are coloured most.

    For a block x (the input widened to double), with the channel's state before sample 0:
    1. integrator: y[i] = x[i] + integratorLeak y[i - 1];
    2. envelope input: d[i] = |x[i]| + |fluxScale y[i]|;
    3. envelope: e[i] = envelopeDecay e[i - 1] + (envelopeAttack d[i]);
    4. drive: h[i] = driveScale / max (e[i], 0.001);
    5. saturation: p[i] = 1.4 y[i] - 0.4 (tanh (h[i] y[i] + 0.002) - 0.002) / h[i], evaluated as
       1.4 y; h y; + 0.002; tanh; - 0.002; / h; x 0.4; subtracted from 1.4 y;
    6. differentiator: out[i] = p[i] - differentiatorLeak p[i - 1];
    7. out rounded to float over the input.

    All arithmetic is double precision, in the order given; tanh is TQR::VectorOps::tanh's
    approximation (TQR::TanhApproximation). The block runs in four passes: the two recurrences
    (steps 1 to 3) in one serial loop, then steps 4 and 5 and steps 6 and 7 in vectorised loops.
    Work memory is allocated by prepareToPlay() for the longest block expected and only grows
    when a longer block arrives.
*/
class OrvaneK77RTransfo
{
public:
    /** Per-channel memory of the model. */
    struct TransfoChannelState
    {
        double envelope = 0.0;           ///< last value of the envelope follower
        double flux = 0.0;               ///< last output of the integrator
        double lastSaturated = 0.0;      ///< last saturated flux (input of the differentiator)
        double integratorLeak = 0.0;     ///< feedback of the integrator
        double differentiatorLeak = 0.0; ///< weight of the previous value in the differentiator
    };

    /** Block length prepared for when the caller does not say. */
    static constexpr int defaultMaxBlockSize = 4096;

    /** Lowest envelope value the drive divides by. */
    static constexpr double envelopeFloor = 0.001;

    /** Sets the coefficients for the processing rate (the host rate times the oversampling
        factor), rebuilds numChannels channel states at zero and makes sure the work memory holds
        blocks of maxBlockSize samples. Allocates; must not overlap processSamples(). */
    void prepareToPlay (double sampleRate, int numChannels, int maxBlockSize = defaultMaxBlockSize);

    /** Runs the model in place over one channel's block, carrying that channel's state into the
        next block. channel must be below the channel count of the last prepareToPlay(); a block
        of 0 or fewer samples changes nothing. Allocates only when numSamples exceeds every block
        length prepared or seen before. */
    void processSamples (float* data, int numSamples, int channel) noexcept;

    /** Weight of the new value in the envelope follower: 1 - exp (-T / 0.005). */
    double getEnvelopeAttack() const noexcept { return envelopeAttack; }
    /** Weight of the previous envelope value: 1 - envelopeAttack. */
    double getEnvelopeDecay() const noexcept { return envelopeDecay; }
    /** Numerator of the saturation drive: 90 / rate. */
    double getDriveScale() const noexcept { return driveScale; }
    /** Scale of the flux in the envelope: 700 / rate. */
    double getFluxScale() const noexcept { return fluxScale; }

    /** The number of channel states built by the last prepareToPlay(). */
    int getNumChannels() const noexcept { return (int) channelStates.size(); }
    /** State of one channel, below getNumChannels(). */
    const TransfoChannelState& getChannelState (int channel) const noexcept { return channelStates[(std::size_t) channel]; }

    /** Longest block the work memory holds without growing. */
    int getScratchCapacity() const noexcept { return scratchCapacity; }

private:
    static constexpr int numScratchRows = 3;

    void ensureScratch (int numSamples);

    double envelopeAttack = 0.0;
    double envelopeDecay = 1.0;
    double driveScale = 0.0;
    double fluxScale = 0.0;

    std::vector<TransfoChannelState> channelStates;

    // numScratchRows rows of scratchCapacity doubles, one after the other.
    std::vector<double> scratch;
    int scratchCapacity = 0;
};
