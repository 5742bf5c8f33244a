#pragma once

#include "Filter.h"

#include <cstddef>
#include <vector>

namespace TQR
{
/** One channel of a state-variable stage: the two integrator states and the design. */
struct SVFilterState
{
    int type = SVNone; ///< design the coefficients belong to
    double ic1eq = 0; ///< state of the first integrator
    double ic2eq = 0; ///< state of the second integrator
    double g = 0; ///< prewarped integrator gain
    double k = 0; ///< damping, 1/Q (bell: 1/(Q A))
    double a1 = 0; ///< update coefficient 1 / (1 + g (g + k))
    double a2 = 0; ///< update coefficient g a1
    double a3 = 0; ///< update coefficient g a2
    double m0 = 0; ///< share of the input in the output
    double m1 = 0; ///< share of the band output
    double m2 = 0; ///< share of the low output
};

/**
    The state-variable filter stage: a two-integrator loop with trapezoidal integration
    (the topology of an analogue state-variable filter, solved implicitly per sample so that
    it stays stable and free of delay-free-loop error up to Nyquist), computed in double
    precision. Its low, band and high outputs are mixed into low-pass, band-pass, high-pass,
    peak, bell and shelving responses.

    The integrator gain is prewarped with tanh (pi f / sr) rather than the tangent, which
    keeps g below 1 near Nyquist; the designs this product uses sit far below Nyquist, where
    the two agree.

    This is the body every SVFilter instance shares; the design is picked at run time from
    `type`.
*/
class SVFilterBase : public Filter
{
public:
    /** Integrator states smaller than this are set to 0 at the end of each block, so that a
        stage decaying in silence never runs on subnormal numbers (which cost many times the
        normal work on x86). It is hundreds of dB below any signal the product carries. */
    static constexpr double stateFloor = 1.0e-20;

    /** The coefficients of a design at a sample rate, with both integrators at 0. SVNone
        and numbers outside 9 ... 16 give all-zero coefficients: the stage outputs silence. */
    static SVFilterState design (int type, double frequency, double q, double gain, double sampleRate) noexcept;

    /** Designs the stage for the rate and gives every channel new state at rest. */
    void prepare (double newSampleRate, int newNumChannels) override;

    /** Frees the per-channel state; the design stays. */
    void release() override;

    using Effect::process;

    /** Filters one channel's block in place. Does nothing for numSamples below 1 or a
        channel without state (not prepared, released, or out of range). */
    void process (float* data, int numSamples, int channel) override;

    /** Number of channels that have state (0 until prepared and after release()). */
    int getNumChannelStates() const noexcept { return (int) channelStates.size(); }

    /** The state of a channel, or nullptr when it has none. */
    const SVFilterState* getChannelState (int channel) const noexcept
    {
        return channel >= 0 && channel < (int) channelStates.size() ? &channelStates[(std::size_t) channel] : nullptr;
    }

    /** Runs a block through one channel's state, in place. */
    static void processBlock (SVFilterState& state, float* data, int numSamples) noexcept;

    /** Runs a block in place through several stages' states in a row (states[0] first). The
        result is the same, bit for bit, as calling processBlock() for each state in turn, but
        the stages are interleaved sample by sample, which lets their feedback loops run side
        by side, which is faster for a chain of stages. */
    static void processChain (SVFilterState* const* states, int numStates, float* data, int numSamples) noexcept;

    /** Runs two channels' blocks through the same chain of stages (states[s] of each channel
        belonging to the same stage), each in place. The result for each channel is the same,
        bit for bit, as processChain() on it. The stages are software-pipelined (stage k works
        on sample i - k while stage k + 1 works on sample i - k - 1), so that every stage of both
        channels runs side by side in the lanes of the processor's double-precision vector
        registers: two lanes under SSE2, four under AVX2. Chains whose designs differ at some
        position are run one after the other. */
    static void processChainPair (SVFilterState* const* firstStates,
                                  SVFilterState* const* secondStates,
                                  int numStates,
                                  float* firstData,
                                  float* secondData,
                                  int numSamples) noexcept;

    /** Runs two channels' blocks (distinct buffers), each in place, through chains of their own,
        of any lengths, with the same result for each, bit for bit, as processChain() on it. Chains
        of the same length go as above; a chain of up to four stages beside a shorter one runs
        software-pipelined the same way, the lanes of the shorter chain's missing stages idle,
        when neither has a stage without a design; other chains run one after the other. */
    static void processChainPair (SVFilterState* const* firstStates,
                                  int numFirstStates,
                                  SVFilterState* const* secondStates,
                                  int numSecondStates,
                                  float* firstData,
                                  float* secondData,
                                  int numSamples) noexcept;

protected:
    SVFilterBase (FilterTypeValues designType, double designFrequency, double designQ, double designGain) noexcept;

private:
    friend class FilterCascade;

    SVFilterState* stateFor (int channel) noexcept { return const_cast<SVFilterState*> (getChannelState (channel)); }

    std::vector<SVFilterState> channelStates;
};

/**
    A state-variable stage of one design, 9 (SVLowPass) to 16 (SVHighShelf); see
    SVFilterBase for the model. All instances share one body; the template parameter only
    fixes the stage's `type`.
*/
template <FilterTypeValues designType>
class SVFilter final : public SVFilterBase
{
    static_assert (designType >= SVLowPass && designType <= SVHighShelf, "not a state-variable design");

public:
    /** A stage at the given frequency (Hz), q and linear gain; unprepared. */
    SVFilter (double designFrequency, double designQ, double designGain) noexcept
        : SVFilterBase (designType, designFrequency, designQ, designGain)
    {
    }
};
} // namespace TQR
