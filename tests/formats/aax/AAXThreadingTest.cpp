// The host's other threads talk to an instance while its audio thread runs blocks: side-chain
// notifications, offline switches and parameter automation race the block call's side-chain flag
// and settings, and a thread holding the processor's callback lock holds a block back. Run under
// ThreadSanitizer in its own stage.

#include "FakeAAXHost.h"
#include "JuceAAX_Processor.h"
#include "OrvaneK77RIdentity.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <thread>

TEST (AAXThreading, NotificationsAndAutomationWhileBlocksRun)
{
    auto collection = FakeAAXHost::describe();
    FakeAAXHost::Instance host (*collection, OrvaneK77RIdentity::fourCharCode ("jcaa"));
    auto& effect = host.effect();
    auto& processor = dynamic_cast<AAXClasses::JuceAAX_Processor&> (effect).getPluginInstance();

    juce::AudioBuffer<float> input (2, 700);
    std::vector<float> key (700);

    for (int i = 0; i < 700; ++i)
    {
        input.setSample (0, i, 0.5f * std::sin ((float) i * 0.05f));
        input.setSample (1, i, 0.4f * std::sin ((float) i * 0.07f));
        key[(size_t) i] = 0.9f * std::sin ((float) i * 0.01f);
    }

    std::atomic<bool> running { true };

    std::thread other ([&]
                       {
        for (int i = 0; running.load(); ++i)
        {
            effect.NotificationReceived (i % 2 == 0 ? AAX_eNotificationEvent_SideChainBeingConnected
                                                    : AAX_eNotificationEvent_SideChainBeingDisconnected,
                                         nullptr,
                                         0);
            effect.NotificationReceived (i % 3 == 0 ? AAX_eNotificationEvent_EnteringOfflineMode
                                                    : AAX_eNotificationEvent_ExitingOfflineMode,
                                         nullptr,
                                         0);
            effect.SetParameterNormalizedValue (std::to_string (i % 11).c_str(), (double) (i % 7) / 6.0);
        } });

    for (int block = 0; block < 200; ++block)
    {
        const auto output = host.run (input, key.data(), block % 3 == 0 ? 0 : 1);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (output.getSample (c, i)));
    }

    running.store (false);
    other.join();

    EXPECT_EQ (processor.getBusInputChannels (1), 1);
}

TEST (AAXThreading, BlockArrivingWhileAnotherThreadHoldsTheCallbackLockWaitsAndIsProcessed)
{
    // Two instances with the same settings and history; the next block of one arrives while
    // another thread holds its processor's callback lock. That block waits for the lock and comes
    // out as the same block without contention does. The lock is held until the block call
    // returns or for a bounded time, whichever comes first: a block call that gave up on the lock
    // returns at once, unprocessed, while it still is held.
    constexpr int channels = 2;
    const std::vector<std::pair<int, double>> hardCompression { { ParameterIndex::threshold, 0.0 },
                                                                { ParameterIndex::ratio, 1.0 },
                                                                { ParameterIndex::compress, 1.0 },
                                                                { ParameterIndex::gain, 0.3 } };

    const auto signal = [] (int length, int start)
    {
        juce::AudioBuffer<float> buffer (channels, length);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                buffer.setSample (c, i, 0.7f * std::sin ((float) (start + i) * (0.03f + 0.02f * (float) c)));

        return buffer;
    };

    // One block of the prepared length and one the adapter runs as two pieces, each under the lock.
    for (const auto length : { 512, 2048 })
    {
        auto collection = FakeAAXHost::describe();
        FakeAAXHost::Instance contended (*collection, OrvaneK77RIdentity::fourCharCode ("jcaa"));
        FakeAAXHost::Instance alone (*collection, OrvaneK77RIdentity::fourCharCode ("jcaa"));

        for (auto* host : { &contended, &alone })
            for (const auto& [index, value] : hardCompression)
                ASSERT_EQ (host->effect().SetParameterNormalizedValue (std::to_string (index).c_str(), value), AAX_SUCCESS);

        const auto first = signal (1024, 0);
        contended.run (first, nullptr, 0);
        alone.run (first, nullptr, 0);

        const auto input = signal (length, 1024);
        const auto expected = alone.run (input, nullptr, 0);
        auto& processor = dynamic_cast<AAXClasses::JuceAAX_Processor&> (contended.effect()).getPluginInstance();

        std::promise<void> lockHeld, blockReturned;
        auto blockReturnedFuture = blockReturned.get_future();
        std::atomic<bool> released { false };

        std::thread holder ([&]
                            {
            const juce::ScopedLock lock (processor.getCallbackLock());
            lockHeld.set_value();
            blockReturnedFuture.wait_for (std::chrono::milliseconds (50));
            released.store (true); });

        lockHeld.get_future().wait();
        const auto output = contended.run (input, nullptr, 0);
        const auto returnedAfterRelease = released.load();
        blockReturned.set_value();
        holder.join();

        EXPECT_TRUE (returnedAfterRelease) << "block of " << length << ": the block call waited for the lock";

        for (int c = 0; c < channels; ++c)
            EXPECT_EQ (std::memcmp (output.getReadPointer (c), expected.getReadPointer (c), sizeof (float) * (size_t) length), 0)
                << "block of " << length << ", channel " << c << ": processed as without contention";

        EXPECT_FALSE (std::memcmp (output.getReadPointer (0), input.getReadPointer (0), sizeof (float) * (size_t) length) == 0)
            << "block of " << length << ": the settings change the signal";
    }
}
