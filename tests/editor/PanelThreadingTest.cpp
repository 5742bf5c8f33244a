// The panel's refresh and meter read the processor while the audio thread publishes meter values
// and a host thread automates every parameter (run under ThreadSanitizer too).

#include "PanelTestSupport.h"

#include <atomic>
#include <cmath>
#include <thread>

using namespace PanelTestSupport;

TEST (PanelThreading, RefreshAndMeterReadWhileTheAudioAndHostThreadsWrite)
{
    auto processor = makeProcessor();
    ASSERT_TRUE (processor->setBusesLayout (OrvaneK77RAudioProcessor::layoutFor (2, false)));
    processor->prepareToPlay (48000.0, 256);

    ManualClock clock;
    PXDK77RUI panel (processor.get(), quietServices (clock));
    std::atomic<bool> stop { false };

    std::thread audio ([&]
                       {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        int block = 0;

        while (! stop.load())
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (c, i, 0.5f * (float) std::sin (0.05 * (double) (block * 256 + i)));

            processor->processBlock (buffer, midi);
            ++block;
        } });

    std::thread host ([&]
                      {
        for (int i = 0; ! stop.load(); ++i)
            processor->getSlotParameter (i % 12)->setValueNotifyingHost ((float) (i % 7) / 6.0f); });

    for (int tick = 0; tick < 300; ++tick)
    {
        clock.now += 50;
        panel.updateUI();
        panel.updateMeter();
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }

    stop.store (true);
    audio.join();
    host.join();

    EXPECT_GE (panel.meter->indicatorPosition, 0.0f);
    EXPECT_LE (panel.meter->indicatorPosition, 1.0f);

    // Once the writers are done, one refresh shows exactly what the host set last.
    panel.updateUI();
    EXPECT_NEAR (panel.mixKnob->getValue(), (double) processor->getSlotParameter (ParameterIndex::mix)->getValue(), 1.0e-6);
    EXPECT_EQ (panel.inButton->getToggleState(), processor->getSlotParameter (ParameterIndex::bypass)->getValue() >= 0.5f);
    processor->releaseResources();
}
