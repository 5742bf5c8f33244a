#pragma once

#include "Biquad.h"
#include "Filter.h"

#include <cstddef>
#include <vector>

namespace TQR
{
/**
    The biquad and first-order filter stage, types 0 (HighPass2) to 8 (LowPass1): one
    second-order section designed in double precision (the bilinear-transform low-, high-
    and band-pass, the Audio EQ Cookbook peak, shelves and all-pass, and unwarped first-order
    sections), normalised to a0 = 1, rounded to float and run per channel in single precision
    in transposed direct form II (Biquad).
*/
class IIRFilter final : public Filter
{
public:
    /** A normalised section: y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2]. */
    using Coefficients = BiquadCoefficients;

    /** Highest corner of the second-order designs, as a share of the sample rate: just below
        the Nyquist frequency (0.5). A corner at or above the Nyquist frequency has no digital
        counterpart: the bilinear designs would alias it back into the band or turn unstable,
        which happens to fixed corners near the top of the audio band (10 to 20 kHz) at low
        sample rates. Up to about 0.00006 of the rate below it, rounding a section to float can
        still leave a pole on or outside the unit circle; from 0.0001 below it, the designs of
        q 0.1 ... 10 and gain 0.5 ... 2 all round to stable sections. Only corners from there up
        are moved. */
    static constexpr double highestCornerRatio = 0.4999;

    /** A corner frequency as the second-order designs take it at a rate: limited to
        highestCornerRatio times the rate, unchanged below that. */
    static double limitedCorner (double frequency, double sampleRate) noexcept;

    /** The section of a design at a sample rate. The second-order designs (0 ... 6) are made
        at limitedCorner() of the frequency; the first-order ones (7 and 8), stable at every
        frequency, at the frequency itself. Numbers outside 0 ... 8, and designs whose section
        would not be finite or not stable (a rate or frequency that is not a positive number, a
        q or gain the formulas cannot take), give a section that passes the signal unchanged. */
    static Coefficients design (int type, double frequency, double q, double gain, double sampleRate) noexcept;

    /** Whether a section is finite and stable (both poles inside the unit circle). */
    static bool isStable (const Coefficients& section) noexcept;

    /** A stage of the given design (0 ... 8) at frequency (Hz), q (the slope for shelves)
        and linear gain; unprepared. */
    IIRFilter (FilterTypeValues designType, double designFrequency, double designQ, double designGain) noexcept;

    /** Designs the section for the rate and gives every channel new state at rest. */
    void prepare (double newSampleRate, int newNumChannels) override;

    /** Frees the per-channel state; the design stays. */
    void release() override;

    using Effect::process;

    /** Filters one channel's block in place. Does nothing for numSamples below 1 or a
        channel without state (not prepared, released, or out of range). */
    void process (float* data, int numSamples, int channel) override;

    /** The section of the last prepare() (a pass-through before the first). */
    const Coefficients& getCoefficients() const noexcept { return coefficients; }

    /** Number of channels that have state (0 until prepared and after release()). */
    int getNumChannelFilters() const noexcept { return (int) channelStates.size(); }

    /** The state of a channel, or nullptr when it has none. */
    const BiquadState* getChannelState (int channel) const noexcept
    {
        return channel >= 0 && channel < (int) channelStates.size() ? &channelStates[(std::size_t) channel] : nullptr;
    }

private:
    // The section of a design by its formula, whatever the frequency and the result.
    static Coefficients sectionOf (int type, double frequency, double q, double gain, double sampleRate) noexcept;

    friend class FilterCascade;

    BiquadState* stateFor (int channel) noexcept { return const_cast<BiquadState*> (getChannelState (channel)); }

    Coefficients coefficients;
    std::vector<BiquadState> channelStates;
};
} // namespace TQR
