#pragma once

namespace TQR
{
/**
    The interface every effect of the DSP library shares: prepared for a sample rate and a
    channel count, released, and run in place on blocks of 32-bit float samples, one channel
    at a time or all channels in turn.

    prepare() is where an effect allocates and computes its rate-dependent constants; the
    process() calls never allocate or throw and take no lock of the library's own.
*/
class Effect
{
public:
    Effect() = default;

    /** Destroys the effect and everything it owns. */
    virtual ~Effect() = default;

    Effect (const Effect&) = delete;
    Effect& operator= (const Effect&) = delete;

    /** Remembers the rate and channel count; effects with state build it here. */
    virtual void prepare (double newSampleRate, int newNumChannels)
    {
        sampleRate = newSampleRate;
        numChannels = newNumChannels;
    }

    /** Frees the per-channel state; a prepare() is needed before the next block. */
    virtual void release() = 0;

    /** Runs one channel's block in place; channel is the index given to prepare(). */
    virtual void process (float* data, int numSamples, int channel) = 0;

    /** Runs channels[0 ... numChannels - 1] in place, one after the other. */
    virtual void process (float** channels, int numSamples)
    {
        // The count is read again for every channel: a channel's process may not change it
        // today, but nothing here assumes it cannot.
        for (int channel = 0; channel < numChannels; ++channel)
            process (channels[channel], numSamples, channel);
    }

    /** Rate given to the last prepare(), in Hz (44100 before the first). */
    double getSampleRate() const noexcept { return sampleRate; }

    /** Channel count given to the last prepare() (1 before the first). */
    int getNumChannels() const noexcept { return numChannels; }

protected:
    double sampleRate = 44100.0;
    int numChannels = 1;
};
} // namespace TQR
