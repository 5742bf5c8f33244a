/*
 * Checks the channel bookkeeping of TQR::Effect through a subclass that only records each
 * per-channel process call it receives. One test reads the rate and channel count before and after
 * prepare. The other prepares three channels, sends an array of rows through the all-channel
 * overload and compares each recorded pointer, length and index with the input.
 */
#include "Effect.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Records the calls the base class makes on its behalf.
class RecordingEffect final : public TQR::Effect
{
public:
    struct Call
    {
        float* data;
        int numSamples;
        int channel;
    };

    std::vector<Call> calls;

    void release() override {}

    using Effect::process;

    // Overriding only this overload would hide the base's all-channel process; the
    // using-declaration above keeps that overload callable on RecordingEffect.
    void process (float* data, int numSamples, int channel) override
    {
        calls.push_back ({ data, numSamples, channel });
    }
};
} // namespace

TEST (Effect, StartsAtTheDefaultRateWithOneChannel)
{
    RecordingEffect effect;
    EXPECT_EQ (effect.getSampleRate(), 44100.0);
    EXPECT_EQ (effect.getNumChannels(), 1);

    effect.prepare (96000.0, 3);
    EXPECT_EQ (effect.getSampleRate(), 96000.0);
    EXPECT_EQ (effect.getNumChannels(), 3);
}

TEST (Effect, ProcessingAllChannelsRunsEachPreparedChannelInOrder)
{
    RecordingEffect effect;
    float a[4] {}, b[4] {}, c[4] {};
    float* channels[] = { a, b, c };

    effect.prepare (48000.0, 3);
    effect.process (channels, 4);

    ASSERT_EQ (effect.calls.size(), 3u);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (effect.calls[(size_t) i].data, channels[i]);
        EXPECT_EQ (effect.calls[(size_t) i].numSamples, 4);
        EXPECT_EQ (effect.calls[(size_t) i].channel, i);
    }

    effect.calls.clear();
    // With zero prepared channels there must be no per-channel call at all, even though the
    // channel array is null.
    effect.prepare (48000.0, 0);
    effect.process ((float**) nullptr, 4);
    EXPECT_TRUE (effect.calls.empty());
}
