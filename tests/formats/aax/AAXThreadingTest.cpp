// The host's other threads talk to an instance while its audio thread runs blocks: side-chain
// notifications, offline switches and parameter automation race the block call's side-chain flag
// and settings. Run under ThreadSanitizer in its own stage.

#include "FakeAAXHost.h"
#include "JuceAAX_Processor.h"
#include "OrvaneK77RIdentity.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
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
