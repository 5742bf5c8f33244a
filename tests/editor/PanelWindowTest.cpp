// The main panel in a real window (run under a virtual X server): it shows the host's changes and,
// idle with the audio silent, costs the message thread next to nothing and repaints nothing.

#include "PanelTestSupport.h"
#include "RenderHelpers.h"

#include <cstdlib>
#include <ctime>
#include <iostream>

using namespace PanelTestSupport;

namespace
{
/** The panel with a count of the paints the window asks of it (any repaint inside it paints
        the panel's own background first). */
struct CountingPanel : PXDK77RUI
{
    using PXDK77RUI::PXDK77RUI;

    void paint (juce::Graphics& g) override
    {
        ++paints;
        PXDK77RUI::paint (g);
    }

    int paints = 0;
};

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

/** Runs the message loop as a host does (sleeping until the next event) for a while. */
void runMessageLoop (
    int milliseconds,
    const std::function<bool()>& stopWhen = []
    { return false; })
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end && ! stopWhen())
        juce::dispatchNextMessageOnSystemQueue (false);
}

class PanelWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (processor->setBusesLayout (OrvaneK77RAudioProcessor::layoutFor (2, false)));
        processor->prepareToPlay (48000.0, 512);

        // The host plays silence: the processor publishes the meter value of a silent block.
        juce::AudioBuffer<float> silence (2, 512);
        silence.clear();
        juce::MidiBuffer midi;
        processor->processBlock (silence, midi);

        auto services = quietServices (clock);
        services.meterClock = []
        { return juce::Time::getMillisecondCounter(); };
        panel = std::make_unique<CountingPanel> (processor.get(), services);
        panel->setVisible (true);
        panel->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        ASSERT_NE (panel->getPeer(), nullptr);
        runMessageLoop (1500); // mapped, painted, meter settled
    }

    void TearDown() override
    {
        panel.reset();
        processor->releaseResources();
    }

    std::unique_ptr<OrvaneK77RAudioProcessor> processor = makeProcessor();
    ManualClock clock;
    std::unique_ptr<CountingPanel> panel;
};
} // namespace

TEST_F (PanelWindowTest, KnobFollowsTheHostsChangeAtTheNextRefresh)
{
    EXPECT_GT (panel->paints, 0);
    ASSERT_EQ (panel->ratioKnob->getValue(), 0.5); // 3:1
    const auto paintsBefore = panel->paints;

    processor->getSlotParameter (ParameterIndex::ratio)->setValueNotifyingHost (1.0f);
    runMessageLoop (1000, [this, paintsBefore]
                    { return panel->ratioKnob->getValue() == 1.0 && panel->paints > paintsBefore; });

    EXPECT_EQ (panel->ratioKnob->getValue(), 1.0);
    EXPECT_GT (panel->paints, paintsBefore);
}

TEST_F (PanelWindowTest, IdlePanelRepaintsNothingAndCostsUnderOnePercentOfTheMessageThread)
{
    const auto* setting = std::getenv ("ORVANE_IDLE_SECONDS");
    const auto seconds = setting != nullptr ? juce::jlimit (1, 60, std::atoi (setting)) : 3;

    const auto paintsBefore = panel->paints;
    const auto cpuBefore = threadCpuSeconds();
    const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
    runMessageLoop (seconds * 1000);
    const auto cpu = threadCpuSeconds() - cpuBefore;
    const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
    const auto share = 100.0 * cpu / wall;

    std::cout << "idle panel: message thread " << cpu * 1000.0 << " ms of CPU in " << wall << " s = " << share << " %" << std::endl;
    RecordProperty ("messageThreadPercent", juce::String (share, 4).toStdString());

    EXPECT_EQ (panel->paints, paintsBefore);
    EXPECT_LT (share, 1.0);
}
