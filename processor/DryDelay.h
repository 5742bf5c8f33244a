#pragma once

#include <cstddef>
#include <vector>

/**
    The delay that keeps the unprocessed (dry) signal in time with the processed one: while the
    chain is oversampled it reports a latency, and the host delays every other track to match, so
    the audio that leaves the processor bypassed or crossfaded must be that late too.

    One line per main channel, each holding the last `length` samples of its input, oldest first.
    Block processing only moves samples in and out of that history: a fixed number of copies per
    block, whatever the block's length. The storage (for `capacity` samples a channel) is made in
    prepare(); changing the length later never allocates. A length of 0 passes the input through
    unchanged.
*/
class DryDelay
{
public:
    /** Makes the lines for a channel count, each able to delay by up to `capacity` samples, and
        empties them with a length of 0. Allocates. */
    void prepare (int numChannels, int capacity);

    /** Empties every line (silence before the first sample) and sets the delay to `samples`,
        limited to 0 ... capacity. No allocation. */
    void restart (int samples) noexcept;

    /** The delay in samples. */
    int getLength() const noexcept { return length; }

    /** The channel count of the last prepare(). */
    int getNumChannels() const noexcept { return numChannels; }

    /** Writes the input delayed into `output` (which must not overlap `input`) and remembers the
        input's last samples. A channel outside the prepared ones is copied undelayed. */
    void process (int channel, const float* input, float* output, int numSamples) noexcept;

    /** Replaces the samples by themselves delayed (a channel outside the prepared ones stays as
        it is). */
    void processInPlace (int channel, float* samples, int numSamples) noexcept;

    /** Remembers the input's last samples without producing output: keeps the line current while
        its output is not needed. */
    void push (int channel, const float* input, int numSamples) noexcept;

private:
    bool hasChannel (int channel) const noexcept { return channel >= 0 && channel < numChannels; }
    float* line (int channel) noexcept { return storage.data() + (std::size_t) channel * (std::size_t) capacity; }

    // The line's history advanced by n new samples (n < length), the oldest dropped.
    void append (float* history, const float* input, int numSamples) noexcept;

    // numChannels lines of `capacity` samples, then one row of `capacity` samples of scratch.
    std::vector<float> storage;
    int numChannels = 0;
    int capacity = 0;
    int length = 0;
};
