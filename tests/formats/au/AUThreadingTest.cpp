// The side chain connected and removed, the bypass switched and parameters set on a host thread
// while the render thread renders: every block succeeds, and the flags cross without a lock
// (run under ThreadSanitizer).

#include "FakeAUHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

TEST (AudioUnitThreading, ConnectionBypassAndParametersChangeWhileRendering)
{
    constexpr int blockSize = 256;
    constexpr int numChanges = 300;

    FakeAUHost host;
    ASSERT_EQ (host.setMaxFrames (blockSize), noErr);
    ASSERT_EQ (host.feed (0, testSignal (2, 400 * blockSize, 48000.0, 0.3f, 1)), noErr);
    ASSERT_EQ (host.feed (1, testSignal (2, 400 * blockSize, 48000.0, 0.9f, 2)), noErr);
    ASSERT_EQ (host.initialize(), noErr);

    std::vector<float> samples (2 * blockSize);
    std::vector<unsigned char> storage (sizeof (AudioBufferList) + sizeof (AudioBuffer));
    auto* list = reinterpret_cast<AudioBufferList*> (storage.data());
    list->mNumberBuffers = 2;
    list->mBuffers[0] = { 1, blockSize * 4, samples.data() };
    list->mBuffers[1] = { 1, blockSize * 4, samples.data() + blockSize };

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, failures { 0 }, notFinite { 0 };

    const auto render = [&]
    {
        AudioTimeStamp timeStamp {};

        while (! stop)
        {
            AudioUnitRenderActionFlags flags = 0;

            if (AudioUnitRender (host.unit(), &flags, &timeStamp, 0, blockSize, list) != noErr)
                ++failures;

            for (const auto sample : samples)
                if (! std::isfinite (sample))
                    ++notFinite;

            timeStamp.mSampleTime += blockSize;
            ++blocks;
        }
    };

    std::thread renderThread (render);

    // Waits until the render thread has rendered another block, so that changes and blocks mix.
    const auto waitForBlocks = [&] (int count)
    {
        while (blocks.load() < count)
            std::this_thread::yield();
    };

    for (int change = 0; change < numChanges; ++change)
    {
        // The side chain's source removed and given back (it stays alive throughout, as a host's
        // does while a render may still call it), the bypass switched, a setting changed.
        EXPECT_EQ (change % 2 == 0 ? host.disconnect (1) : host.reconnect (1), noErr);
        EXPECT_EQ (host.setUInt32 (kAudioUnitProperty_BypassEffect, (UInt32) (change % 3 == 0)), noErr);
        EXPECT_EQ (host.setParameter (7, (float) (change % 16)), noErr);
        waitForBlocks (change / 2);
    }

    stop = true;
    renderThread.join();

    EXPECT_EQ (failures.load(), 0);
    EXPECT_EQ (notFinite.load(), 0);
    EXPECT_GE (blocks.load(), numChanges / 2);
}
