// Counts heap allocations made on the render thread while the unit renders (ThreadAllocationCounter:
// every allocation of the adapter, the stand-in, the processor and the framework is seen).

#include "FakeAUHost.h"
#include "ThreadAllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>


namespace
{
/** A host's output buffer list with its samples, built before the renders. */
struct OutputList
{
    // The storage holds the list header and one more AudioBuffer per channel, which is room enough
    // for the buffer count either layout needs. The samples are allocated here, before any render,
    // so the counted renders never see that allocation.
    OutputList (int channels, int frames, bool interleaved)
        : samples ((size_t) channels * (size_t) frames), storage (sizeof (AudioBufferList) + sizeof (AudioBuffer) * (size_t) channels)
    {
        // Interleaved output uses one buffer that carries every channel. Otherwise each channel
        // has its own mono buffer, so for 2 channels and 512 frames the second buffer starts 512
        // floats into the samples.
        const auto buffers = interleaved ? 1 : channels;
        auto* l = list();
        l->mNumberBuffers = (UInt32) buffers;

        for (int b = 0; b < buffers; ++b)
            l->mBuffers[b] = { interleaved ? (UInt32) channels : 1u, (UInt32) (sizeof (float) * (size_t) (interleaved ? channels : 1) * (size_t) frames), samples.data() + (size_t) b * (size_t) frames };
    }

    AudioBufferList* list() { return reinterpret_cast<AudioBufferList*> (storage.data()); }

    std::vector<float> samples;
    std::vector<unsigned char> storage;
};
} // namespace

TEST (AudioUnitAllocation, CountingSeesAllocations)
{
    int allocations = 0;
    juce::String* p = nullptr;
    {
        const ThreadAllocationCounter counter;
        // The allocation happens while the counter is alive. The delete comes only after its scope
        // ends, so only the allocation itself is checked.
        p = new juce::String ("not empty");
        allocations = counter.count();
    }
    delete p;
    EXPECT_GT (allocations, 0) << "the counting hook itself works";
}

TEST (AudioUnitAllocation, RenderAllocatesNothing)
{
    // From the first block on, in every layout: interleaved or not, side chain connected,
    // removed and connected again between blocks, bypassed, oversampled, any block size up to
    // the maximum.
    constexpr int maxFrames = 512;

    // Each of the 8 combinations of layout, channel count and oversampling factor gets a fresh
    // host.
    for (const auto interleaved : { false, true })
    {
        for (const auto channels : { 1, 2 })
        {
            for (const auto factor : { 1, 4 })
            {
                const auto what = ::testing::Message() << (interleaved ? "interleaved" : "non-interleaved") << ", " << channels << " channels, factor " << factor;
                FakeAUHost host;

                // The output, main input and side-chain elements all get the same width and the
                // same interleaving.
                for (const auto& [scope, element] : { std::pair<AudioUnitScope, AudioUnitElement> { kAudioUnitScope_Output, 0 }, { kAudioUnitScope_Input, 0 }, { kAudioUnitScope_Input, 1 } })
                    ASSERT_EQ (host.setFormat (scope, element, (UInt32) channels, 48000.0, interleaved), noErr) << what;

                ASSERT_EQ (host.setMaxFrames (maxFrames), noErr);
                // Each input is fed 8192 frames, which is more than the 3031 frames the ten blocks
                // below use in total.
                ASSERT_EQ (host.feed (0, testSignal (channels, 16 * maxFrames, 48000.0, 0.3f, 1)), noErr);
                ASSERT_EQ (host.feed (1, testSignal (channels, 16 * maxFrames, 48000.0, 0.9f, 2)), noErr);
                host.processor().setOversamplingFactor (factor);
                ASSERT_EQ (host.initialize(), noErr);

                OutputList output (channels, maxFrames, interleaved);
                AudioTimeStamp timeStamp {};
                const int sizes[] = { maxFrames, 1, 37, maxFrames, 300, maxFrames, 5, maxFrames, 128, maxFrames };

                for (int b = 0; b < (int) std::size (sizes); ++b)
                {
                    // Host calls between blocks may allocate; the render must not.
                    if (b == 3)
                    {
                        // Block 3 disconnects the side chain, blocks 3 and 4 render without it,
                        // and block 5 feeds it again.
                        ASSERT_EQ (host.disconnect (1), noErr);
                    }

                    if (b == 5)
                    {
                        ASSERT_EQ (host.feed (1, testSignal (channels, 16 * maxFrames, 48000.0, 0.9f, 2)), noErr);
                    }

                    // Bypass is written before every block and is on only for blocks 6 and 7.
                    // Parameter 7 changes on each block as well.
                    ASSERT_EQ (host.setUInt32 (kAudioUnitProperty_BypassEffect, b == 6 || b == 7 ? 1 : 0), noErr);
                    ASSERT_EQ (host.setParameter (7, (float) (b % 16)), noErr);

                    // Each block's byte size is set to exactly its frame count. For example, 37
                    // frames take 148 bytes in a mono buffer and 296 bytes in an interleaved
                    // stereo one.
                    for (UInt32 i = 0; i < output.list()->mNumberBuffers; ++i)
                        output.list()->mBuffers[i].mDataByteSize = (UInt32) (sizeof (float) * output.list()->mBuffers[i].mNumberChannels * (size_t) sizes[b]);

                    AudioUnitRenderActionFlags flags = 0;
                    int allocations = 0;
                    OSStatus status = noErr;
                    {
                        // The counter's scope holds only the AudioUnitRender call, so the host
                        // calls made above it are not counted.
                        const ThreadAllocationCounter counter;
                        status = AudioUnitRender (host.unit(), &flags, &timeStamp, 0, (UInt32) sizes[b], output.list());
                        allocations = counter.count();
                    }
                    // The sample time moves on by the frames just rendered, so each render follows
                    // the last without a gap.
                    timeStamp.mSampleTime += sizes[b];

                    ASSERT_EQ (status, noErr) << what << ", block " << b;
                    EXPECT_EQ (allocations, 0) << what << ", block " << b << " of " << sizes[b];
                }
            }
        }
    }
}
