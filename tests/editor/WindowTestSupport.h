#pragma once

#include "DialogListener.h"
#include "PluginProcessor.h"
#include "SettingsFileSupport.h"
#include "UserSettings.h"

#include <gtest/gtest.h>

#include <vector>

/** Helpers shared by the tests of the plug-in window and its parts. */
namespace WindowTestSupport
{
/** A processor as the VST 3 adapter creates it (external side chain on), laid out and prepared. */
inline std::unique_ptr<OrvaneK77RAudioProcessor> makeProcessor (juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_VST3)
{
    auto processor = OrvaneK77RAudioProcessor::create (wrapper);
    EXPECT_TRUE (processor->setBusesLayout (OrvaneK77RAudioProcessor::layoutFor (2, false)));
    processor->prepareToPlay (48000.0, 512);
    return processor;
}

/** The user settings file of the (temporary) home folder. */
inline juce::File settingsFile()
{
    return UserSettings::makeOptions().getDefaultFile();
}

/** What the host would hear from the processor. */
struct RecordingListener : juce::AudioProcessorListener
{
    explicit RecordingListener (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
    {
        processor.addListener (this);
    }

    ~RecordingListener() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        values.push_back ({ index, value });
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++changes; }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }

    void clear()
    {
        values.clear();
        changes = 0;
        gestures = 0;
    }

    juce::AudioProcessor& processor;
    std::vector<std::pair<int, float>> values;
    int changes = 0;
    int gestures = 0;
};

/** Records the dialogs asked for. */
struct RecordingDialogs : DialogListener
{
    void dialogOpen (int dialogId) override { opened.push_back (dialogId); }
    void dialogClose (int dialogId) override { closed.push_back (dialogId); }

    std::vector<int> opened, closed;
};

/** A mouse-up at a point of a component, as the framework delivers it. */
inline juce::MouseEvent mouseUpAt (juce::Component& component, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, position, now, 1, false };
}
} // namespace WindowTestSupport
