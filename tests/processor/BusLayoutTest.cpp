/*
 * Checks the per-bus layout bookkeeping of BusLayoutAudioProcessor through a bare subclass that
 * records, in order, which change hooks setPlayConfigDetails calls. Each call passes per-bus input
 * channel counts, per-bus output channel counts, a rate and a block size; { 2, 2 } and { 2 } mean
 * two stereo input buses and one stereo output bus, as the totals of 4 and 2 confirm. The tests
 * check when the hooks run, which active flags and speaker arrangement texts survive a change of
 * layout, and that queries outside the layout answer zero or false.
 */
#include "BusLayoutAudioProcessor.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** A bare processor on the per-bus base that records its hooks. */
class HookRecorder final : public BusLayoutAudioProcessor
{
public:
    // With empty BusesProperties the recorder has no buses until setPlayConfigDetails gives it
    // some.
    HookRecorder() : BusLayoutAudioProcessor (BusesProperties()) {}

    // The hook names in call order; tests clear it just before the call they examine.
    std::vector<juce::String> hooks;

    void inputOutputLayoutChanged() override { hooks.push_back ("layout"); }
    void numChannelsChanged() override { hooks.push_back ("channels"); }

    const juce::String getName() const override { return "recorder"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
    juce::String getInputChannelName (int, int) const override { return {}; }
    juce::String getOutputChannelName (int, int) const override { return {}; }
    bool isInputChannelStereoPair (int, int) const override { return true; }
    bool isOutputChannelStereoPair (int, int) const override { return true; }
};

using Hooks = std::vector<juce::String>;
// Expected order: the layout hook before the channel hook.
const Hooks bothHooks { "layout", "channels" };
} // namespace

TEST (BusLayout, FirstLayoutCallsBothHooksInOrderAndStartsInactive)
{
    HookRecorder base;
    // Before any layout is set, bus queries already answer 0 rather than failing.
    EXPECT_EQ (base.getBusInputChannels (0), 0) << "an empty layout has no main input";

    base.setPlayConfigDetails ({ 2, 2 }, { 2 }, 48000.0, 512);

    EXPECT_EQ (base.hooks, bothHooks);
    // New buses start inactive, so the active count is 0 even though 4 input channels exist.
    EXPECT_FALSE (base.isInputBusActive (0));
    EXPECT_FALSE (base.isInputBusActive (1));
    EXPECT_EQ (base.getInputSpeakerArrangement (1), juce::String());
    EXPECT_EQ (base.getTotalInputChannels(), 4);
    EXPECT_EQ (base.getTotalOutputChannels(), 2);
    EXPECT_EQ (base.getActiveInputChannels(), 0);
    EXPECT_EQ (base.getSampleRate(), 48000.0);
    EXPECT_EQ (base.getBlockSize(), 512);
}

TEST (BusLayout, NarrowerLayoutKeepsFlagsOfBusesThatRemain)
{
    HookRecorder base;
    base.setPlayConfigDetails ({ 2, 2 }, { 2 }, 48000.0, 512);
    base.setInputBusActive (0, true);
    base.setInputBusActive (1, true);
    EXPECT_EQ (base.getActiveInputChannels(), 4);

    base.hooks.clear();
    // Both buses stay but narrow to mono: their flags are kept, and the active count follows the
    // new widths, 1 + 1 = 2.
    base.setPlayConfigDetails ({ 1, 1 }, { 1 }, 48000.0, 512);

    EXPECT_EQ (base.hooks, bothHooks);
    EXPECT_TRUE (base.isInputBusActive (0));
    EXPECT_TRUE (base.isInputBusActive (1));
    EXPECT_EQ (base.getActiveInputChannels(), 2);
}

TEST (BusLayout, SameLayoutAtAnotherRateStoresTheRateWithoutHooks)
{
    HookRecorder base;
    base.setPlayConfigDetails ({ 2, 2 }, { 2 }, 48000.0, 512);
    base.hooks.clear();

    // Identical bus lists: only the rate and block size are stored, and neither hook runs.
    base.setPlayConfigDetails ({ 2, 2 }, { 2 }, 96000.0, 256);

    EXPECT_TRUE (base.hooks.empty());
    EXPECT_EQ (base.getSampleRate(), 96000.0);
    EXPECT_EQ (base.getBlockSize(), 256);
}

TEST (BusLayout, OutputChangeAloneCallsBothHooksAndLeavesInputFlagsAndTexts)
{
    HookRecorder base;
    base.setPlayConfigDetails ({ 2, 2 }, { 2 }, 48000.0, 512);
    base.setInputBusActive (1, true);
    base.setInputSpeakerArrangement (0, "Stereo");
    base.hooks.clear();

    // Only the output narrows from 2 to 1 channels, yet both hooks still run.
    base.setPlayConfigDetails ({ 2, 2 }, { 1 }, 48000.0, 512);

    EXPECT_EQ (base.hooks, bothHooks);
    EXPECT_TRUE (base.isInputBusActive (1));
    EXPECT_EQ (base.getInputSpeakerArrangement (0), "Stereo");
    EXPECT_EQ (base.getBusOutputChannels (0), 1);
}

TEST (BusLayout, RemovedBusLosesItsFlagAndTextAndComesBackInactive)
{
    HookRecorder base;
    base.setPlayConfigDetails ({ 2, 2 }, { 2 }, 48000.0, 512);
    base.setInputBusActive (1, true);
    base.setInputSpeakerArrangement (1, "Stereo");

    // Dropping bus 1 discards its flag and text, so restoring it below finds it inactive with an
    // empty arrangement.
    base.setPlayConfigDetails ({ 2 }, { 2 }, 48000.0, 512);
    EXPECT_FALSE (base.isInputBusActive (1));
    EXPECT_EQ (base.getBusInputChannels (1), 0);

    base.setPlayConfigDetails ({ 2, 2 }, { 2 }, 48000.0, 512);
    EXPECT_FALSE (base.isInputBusActive (1));
    EXPECT_EQ (base.getInputSpeakerArrangement (1), juce::String());
}

TEST (BusLayout, SettingAFlagPastTheEndAppendsOneFlag)
{
    HookRecorder fresh;
    fresh.setInputBusActive (0, true);
    EXPECT_TRUE (fresh.isInputBusActive (0)) << "bus 0 on an empty flag array is appended";

    HookRecorder base;
    base.setPlayConfigDetails ({ 2, 2 }, { 2 }, 48000.0, 512);
    // An index past the end appends one flag rather than filling up to the index: with two flags,
    // index 5 lands at index 2 and 5 still reads false.
    base.setInputBusActive (5, true);
    EXPECT_TRUE (base.isInputBusActive (2)) << "the flag is appended as the third";
    EXPECT_FALSE (base.isInputBusActive (5));

    // A negative index sets nothing.
    base.setInputBusActive (-1, true);
    EXPECT_FALSE (base.isInputBusActive (-1));
}

TEST (BusLayout, QueriesOutsideTheLayoutAnswerZeroOrFalse)
{
    HookRecorder base;
    // Empty bus lists with rate 0 and block size 0.
    base.setPlayConfigDetails ({}, {}, 0.0, 0);

    EXPECT_EQ (base.getBusInputChannels (0), 0);
    EXPECT_EQ (base.getBusOutputChannels (0), 0);
    EXPECT_EQ (base.getBusInputChannels (-3), 0);
    EXPECT_EQ (base.getTotalInputChannels(), 0);
    EXPECT_EQ (base.getActiveInputChannels(), 0);
    EXPECT_FALSE (base.isInputBusActive (0));
}
