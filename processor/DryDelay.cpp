/*
 * Delays each main channel's dry signal by `length` samples, keeping the last `length` inputs of
 * the channel as its history, oldest first. prepare() sizes the storage once, restart() zeroes it
 * and sets the length, and each block call swaps the block against the history with a few bulk
 * copies.
 */
#include "DryDelay.h"

#include <algorithm>
#include <cstring>

namespace
{
void copySamples (float* destination, const float* source, int numSamples) noexcept
{
    std::memcpy (destination, source, (size_t) numSamples * sizeof (float));
}

void moveSamples (float* destination, const float* source, int numSamples) noexcept
{
    std::memmove (destination, source, (size_t) numSamples * sizeof (float));
}
} // namespace

void DryDelay::prepare (int channels, int newCapacity)
{
    numChannels = std::max (0, channels);
    capacity = std::max (0, newCapacity);
    // The extra row after the channel lines is processInPlace's scratch; the length drops to 0, so
    // nothing is delayed until restart().
    storage.assign ((size_t) (numChannels + 1) * (size_t) capacity, 0.0f);
    length = 0;
}

void DryDelay::restart (int samples) noexcept
{
    std::fill (storage.begin(), storage.end(), 0.0f);
    // The clamp keeps every copy of `length` samples inside its row.
    length = std::clamp (samples, 0, capacity);
}

void DryDelay::append (float* history, const float* input, int numSamples) noexcept
{
    // Called only with numSamples < length; the source and destination overlap, hence memmove.
    moveSamples (history, history + numSamples, length - numSamples);
    copySamples (history + length - numSamples, input, numSamples);
}

void DryDelay::process (int channel, const float* input, float* output, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    if (length == 0 || ! hasChannel (channel))
    {
        copySamples (output, input, numSamples);
        return;
    }

    auto* history = line (channel);

    // With length 3 and a block of 5, the output gets the 3 history samples, then inputs 0 and 1,
    // and inputs 2 to 4 become the new history.
    if (numSamples >= length)
    {
        copySamples (output, history, length);
        copySamples (output + length, input, numSamples - length);
        copySamples (history, input + numSamples - length, length);
    }
    else
    {
        copySamples (output, history, numSamples);
        append (history, input, numSamples);
    }
}

void DryDelay::processInPlace (int channel, float* samples, int numSamples) noexcept
{
    if (numSamples <= 0 || length == 0 || ! hasChannel (channel))
        return;

    auto* history = line (channel);
    auto* scratch = line (numChannels);

    if (numSamples >= length)
    {
        // The block's last `length` samples become the history once the old one is written out.
        copySamples (scratch, samples + numSamples - length, length);
        // This runs after the block's tail is saved to scratch, because the shift overwrites it.
        moveSamples (samples + length, samples, numSamples - length);
        copySamples (samples, history, length);
        copySamples (history, scratch, length);
    }
    else
    {
        // The block is saved first because the next copy overwrites it with the delayed history.
        copySamples (scratch, samples, numSamples);
        copySamples (samples, history, numSamples);
        append (history, scratch, numSamples);
    }
}

void DryDelay::push (int channel, const float* input, int numSamples) noexcept
{
    if (numSamples <= 0 || length == 0 || ! hasChannel (channel))
        return;

    auto* history = line (channel);

    if (numSamples >= length)
        copySamples (history, input + numSamples - length, length);
    else
        append (history, input, numSamples);
}
