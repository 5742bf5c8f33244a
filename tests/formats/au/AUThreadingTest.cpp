// The side chain connected and removed, the bypass switched and parameters set on a host thread
// while the render thread renders: every block succeeds, and the flags cross without a lock. A
// block that arrives while another thread holds the processor's callback lock waits for it. (Run
// under ThreadSanitizer.)

#include "FakeAUHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <future>
#include <mutex>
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

TEST (AudioUnitThreading, BlockArrivingWhileTheCallbackLockIsHeldWaitsAndComesOutProcessed)
{
    // Another thread holds the processor's callback lock, for a bounded time, when a render
    // starts: the render must not finish while the lock is held, and its block equals the same
    // block rendered by a twin unit without contention, processed or bypassed.
    constexpr int blockSize = 512;
    constexpr auto longestHold = std::chrono::milliseconds (50);
    const auto main = testSignal (2, 4 * blockSize, 48000.0, 0.3f, 1);
    const auto sideChain = testSignal (2, 4 * blockSize, 48000.0, 0.9f, 2);

    for (const auto bypassed : { false, true })
    {
        const auto what = bypassed ? "bypassed" : "processed";
        FakeAUHost contended, twin;

        for (auto* host : { &contended, &twin })
        {
            ASSERT_EQ (host->setMaxFrames (blockSize), noErr);
            ASSERT_EQ (host->feed (0, main), noErr);
            ASSERT_EQ (host->feed (1, sideChain), noErr);
            ASSERT_EQ (host->initialize(), noErr);
            ASSERT_EQ (host->setUInt32 (kAudioUnitProperty_BypassEffect, bypassed ? 1u : 0u), noErr);
        }

        juce::AudioBuffer<float> expected, block;

        // A first block of each without contention, so that the contended one is not the first.
        ASSERT_EQ (twin.render (expected, blockSize), noErr);
        ASSERT_EQ (contended.render (block, blockSize), noErr);
        ASSERT_EQ (twin.render (expected, blockSize), noErr);

        std::mutex mutex;
        std::condition_variable renderDone;
        bool finished = false, finishedWhileHeld = false;
        std::promise<void> holding;

        std::thread holder ([&]
                            {
                                const juce::ScopedLock lock (contended.processor().getCallbackLock());
                                holding.set_value();

                                std::unique_lock<std::mutex> guard (mutex);
                                renderDone.wait_for (guard, longestHold, [&] { return finished; });
                                finishedWhileHeld = finished; });

        holding.get_future().wait();
        const auto status = contended.render (block, blockSize);

        {
            const std::lock_guard<std::mutex> guard (mutex);
            finished = true;
        }

        renderDone.notify_one();
        holder.join();

        EXPECT_EQ (status, noErr) << what;
        EXPECT_FALSE (finishedWhileHeld) << what << ": the render went on without the lock";
        EXPECT_GT (block.getMagnitude (0, blockSize), 0.0f) << what;
        EXPECT_TRUE (identical (block, expected)) << what;
    }
}
