// The main panel in a real window (run under a virtual X server): it shows the host's changes and,
// idle with the audio silent, repaints nothing and its timers cost the message thread next to
// nothing beyond the wake-ups themselves.

#include "PanelTestSupport.h"
#include "RenderHelpers.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <limits>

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

/** Runs the message loop until the panel is at rest: shown and painted, the meter's indicator at
        the bottom (the audio is silent) and no paint for a quarter of a second; false when that
        takes longer than the time-out. */
bool runUntilAtRest (const CountingPanel& panel, int timeoutMs)
{
    constexpr juce::uint32 quietMs = 250;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    auto paints = panel.paints;
    auto lastPaint = juce::Time::getMillisecondCounter();

    while (juce::Time::getMillisecondCounter() < end)
    {
        juce::dispatchNextMessageOnSystemQueue (false);
        const auto now = juce::Time::getMillisecondCounter();

        if (panel.paints != paints)
        {
            paints = panel.paints;
            lastPaint = now;
        }

        if (panel.isShowing() && paints > 0 && panel.meter->indicatorPosition == 0.0f && now - lastPaint >= quietMs)
            return true;
    }

    return false;
}

/** The share of one core, in per cent, that the message thread uses while the loop runs for a
        while. */
double messageThreadShare (int milliseconds)
{
    const auto cpuBefore = threadCpuSeconds();
    const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
    runMessageLoop (milliseconds);
    const auto cpu = threadCpuSeconds() - cpuBefore;
    const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
    return 100.0 * cpu / wall;
}

/** A timer that does nothing: the bare cost of waking the message thread. */
struct EmptyTimer : juce::Timer
{
    void timerCallback() override {}
};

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
        ASSERT_TRUE (runUntilAtRest (*panel, 30000));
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
    runMessageLoop (30000, [this, paintsBefore]
                    { return panel->ratioKnob->getValue() == 1.0 && panel->paints > paintsBefore; });

    EXPECT_EQ (panel->ratioKnob->getValue(), 1.0);
    EXPECT_GT (panel->paints, paintsBefore);
}

TEST_F (PanelWindowTest, IdlePanelRepaintsNothingAndItsTimersCostUnderOnePercentOfTheMessageThread)
{
    const auto* setting = std::getenv ("ORVANE_IDLE_SECONDS");
    const auto seconds = setting != nullptr ? juce::jlimit (1, 60, std::atoi (setting)) : 3;

    // The window as it idles, refresh and meter timers running, against the same window with its
    // timers stopped and the message thread woken as often by empty timers: what the wake-ups
    // alone cost on this machine now, instrumented or loaded as it is. The two alternate in short
    // rounds and the quietest round of each counts, so that a burst of load from other programs
    // lands on both or on neither.
    const auto paintsBefore = panel->paints;
    ASSERT_TRUE (panel->isTimerRunning (PXDK77RUI::refreshTimer));
    ASSERT_TRUE (panel->isTimerRunning (PXDK77RUI::meterTimer));

    constexpr int rounds = 6;
    const auto roundMs = seconds * 1000 / rounds;
    auto idle = std::numeric_limits<double>::max();
    auto wakeUps = std::numeric_limits<double>::max();

    for (int round = 0; round < rounds; ++round)
    {
        idle = std::min (idle, messageThreadShare (roundMs));

        panel->stopTimer (PXDK77RUI::refreshTimer);
        panel->stopTimer (PXDK77RUI::meterTimer);
        {
            EmptyTimer refreshWakeUps, meterWakeUps;
            refreshWakeUps.startTimer (PXDK77RUI::refreshIntervalMs);
            meterWakeUps.startTimer (PXDK77RUI::meterIntervalMs);
            wakeUps = std::min (wakeUps, messageThreadShare (roundMs));
        }
        panel->startTimer (PXDK77RUI::refreshTimer, PXDK77RUI::refreshIntervalMs);
        panel->startTimer (PXDK77RUI::meterTimer, PXDK77RUI::meterIntervalMs);
    }

    EXPECT_EQ (panel->paints, paintsBefore);

    const auto panelWork = idle - wakeUps;
    std::cout << "idle panel: message thread " << idle << " %, of which the panel's own work " << panelWork
              << " % (empty timers alone " << wakeUps << " %)" << std::endl;
    RecordProperty ("messageThreadPercent", juce::String (idle, 4).toStdString());
    RecordProperty ("panelWorkPercent", juce::String (panelWork, 4).toStdString());

    // Under 1 % of a core; where even the bare wake-ups cost more (an instrumented run), no more
    // than they do.
    EXPECT_LT (panelWork, std::max (1.0, wakeUps));
}
