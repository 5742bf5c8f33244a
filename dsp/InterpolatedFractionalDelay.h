#pragma once

#include "Effect.h"

#include <vector>

namespace TQR
{
/**
    A delay by a fractional number of samples, read from a short ring buffer per channel
    with linear interpolation between its two oldest samples. A setting of d samples delays
    by floor(d) + 2 - frac(d): the output is frac(d) x[n - floor(d) - 1] + (1 - frac(d))
    x[n - floor(d) - 2].

    The lines are built by setDelaySamples(), after prepare() has set the channel count.
*/
class InterpolatedFractionalDelay final : public Effect
{
public:
    InterpolatedFractionalDelay() = default;

    /** Longest delay setting, in samples; longer settings are taken as this. */
    static constexpr int maxDelaySamples = 1 << 24;

    /** Sets the delay and builds one silent line per prepared channel. A negative or NaN
        setting is taken as 0. */
    void setDelaySamples (double delaySamples);

    /** Deletes every line. */
    void release() override;

    using Effect::process;

    /** Delays one channel's block in place. Does nothing for numSamples below 1 or a
        channel without a line. */
    void process (float* data, int numSamples, int channel) override;

    /** Whole part of the delay setting, in samples. */
    int getIntegerDelay() const noexcept { return integerDelay; }

    /** Fractional part of the delay setting, 0 to below 1. */
    double getFraction() const noexcept { return fraction; }

    /** Number of channels that have a line. */
    int getNumLines() const noexcept { return (int) lines.size(); }

    /** Number of samples in each line (integer delay + 2), or 0 without lines. */
    int getLineLength() const noexcept { return lines.empty() ? 0 : lines.front().length; }

private:
    struct FractionalDelayLine
    {
        std::vector<float> buffer;
        int length = 0;
        int writeIndex = 0;
    };

    std::vector<FractionalDelayLine> lines;
    int integerDelay = 0;
    double fraction = 0;
    double oneMinusFraction = 1;
};
} // namespace TQR
