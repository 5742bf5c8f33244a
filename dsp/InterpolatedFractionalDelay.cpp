/*
 * Delays each channel by a fractional number of samples. setDelaySamples() splits the setting into
 * whole and fractional parts and rebuilds one silent ring buffer per channel. process() then
 * advances that channel's write position and blends the slot about to be overwritten with the one
 * after it, weighted by the fraction. Lines must be rebuilt whenever the channel count changes,
 * and release() frees them.
 */
#include "InterpolatedFractionalDelay.h"

#include <algorithm>

namespace TQR
{
void InterpolatedFractionalDelay::setDelaySamples (double delaySamples)
{
    // A negative length would make no line at all; NaN would have no whole part.
    if (! (delaySamples >= 0.0))
        delaySamples = 0.0;

    delaySamples = std::min (delaySamples, (double) maxDelaySamples);

    integerDelay = (int) delaySamples;
    fraction = delaySamples - (double) integerDelay;
    oneMinusFraction = 1.0 - fraction;

    lines.clear();

    // The two extra slots hold the pair read each step. For example, a setting of 3.25 gives
    // integerDelay 3, fraction 0.25 and a line of 5, so the output is 0.25 x[n-4] + 0.75 x[n-5].
    const auto length = integerDelay + 2;

    for (int channel = 0; channel < numChannels; ++channel)
        lines.push_back ({ std::vector<float> ((size_t) length, 0.0f), length, 0 });
}

void InterpolatedFractionalDelay::release()
{
    lines.clear();
    lines.shrink_to_fit();
}

void InterpolatedFractionalDelay::process (float* data, int numSamples, int channel)
{
    if (numSamples < 1 || channel < 0 || channel >= (int) lines.size())
        return;

    auto& line = lines[(size_t) channel];
    auto* buffer = line.buffer.data();
    const auto length = line.length;
    auto writeIndex = line.writeIndex;

    for (int i = 0; i < numSamples; ++i)
    {
        writeIndex = writeIndex + 1 < length ? writeIndex + 1 : 0;
        const auto readIndex = writeIndex + 1 < length ? writeIndex + 1 : 0;

        // x[n - length] is about to be overwritten; x[n - length + 1] is one sample younger.
        const auto older = (double) buffer[writeIndex];
        const auto younger = (double) buffer[readIndex];
        buffer[writeIndex] = data[i];
        data[i] = (float) (younger * fraction + older * oneMinusFraction);
    }

    line.writeIndex = writeIndex;
}
} // namespace TQR
