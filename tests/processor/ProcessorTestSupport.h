#pragma once

#include "PluginProcessor.h"
#include "SettingsFileSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

/** Helpers shared by the processor tests. */
namespace ProcessorTestSupport
{
using Wrapper = juce::AudioProcessor::WrapperType;

constexpr auto vst2 = juce::AudioProcessor::wrapperType_VST;
constexpr auto vst3 = juce::AudioProcessor::wrapperType_VST3;
constexpr auto audioUnit = juce::AudioProcessor::wrapperType_AudioUnit;

/** A processor of a wrapper type, laid out and prepared. */
inline std::unique_ptr<OrvaneK77RAudioProcessor> makePrepared (Wrapper wrapper = juce::AudioProcessor::wrapperType_VST3,
                                                               int channels = 2,
                                                               bool sideChain = false,
                                                               double rate = 48000.0,
                                                               int blockSize = 512)
{
    auto processor = OrvaneK77RAudioProcessor::create (wrapper);
    EXPECT_TRUE (processor->setBusesLayout (OrvaneK77RAudioProcessor::layoutFor (channels, sideChain)));
    processor->prepareToPlay (rate, blockSize);
    return processor;
}

/** A block of a sine at a frequency and amplitude, the same on every channel, continuing from a
        sample position. */
inline juce::AudioBuffer<float> sineBlock (int channels, int numSamples, double frequency, double rate, float amplitude, juce::int64 start = 0)
{
    juce::AudioBuffer<float> buffer (channels, numSamples);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) (start + i) / rate));

    return buffer;
}

/** A block of silence (the framework leaves a new buffer's samples undefined). */
inline juce::AudioBuffer<float> silence (int channels, int numSamples)
{
    juce::AudioBuffer<float> buffer (channels, numSamples);
    buffer.clear();
    return buffer;
}

/** Processes a block and returns it. */
inline juce::AudioBuffer<float> process (OrvaneK77RAudioProcessor& processor, juce::AudioBuffer<float> buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    return buffer;
}

/** Processes a block under the host's bypass and returns it. */
inline juce::AudioBuffer<float> processBypassed (OrvaneK77RAudioProcessor& processor, juce::AudioBuffer<float> buffer)
{
    juce::MidiBuffer midi;
    processor.processBlockBypassed (buffer, midi);
    return buffer;
}

/** Whether two buffers hold the same samples bit for bit: all their channels, or only the first
        `channels` of each when that is given. */
inline bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channels = -1)
{
    if (a.getNumSamples() != b.getNumSamples())
        return false;

    if (channels < 0)
    {
        if (a.getNumChannels() != b.getNumChannels())
            return false;

        channels = a.getNumChannels();
    }
    else if (a.getNumChannels() < channels || b.getNumChannels() < channels)
    {
        return false;
    }

    for (int c = 0; c < channels; ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}

/** The processor's saved state. */
inline juce::MemoryBlock savedState (juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

/** Restores a state block into a processor. */
inline void restore (juce::AudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

/** The settings file the processor reads, in the test's home folder. */
inline juce::File settingsFile()
{
    return UserSettings::makeOptions().getDefaultFile();
}

/** Writes user defaults into the settings file; empty values are left out. */
inline void writeUserDefaults (const juce::String& calibration, const juce::String& oversampling)
{
    SettingsFileSupport::write (settingsFile(), { { "Calibration", calibration }, { "Oversampling", oversampling } });
}

/** Removes the settings file. */
inline void removeUserDefaults()
{
    settingsFile().deleteFile();
}

/** A listener counting the processor's change messages. */
struct ChangeCounter final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++parameterChanges; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++changes; }

    int changes = 0; ///< audioProcessorChanged calls
    int parameterChanges = 0; ///< parameter value messages
};
} // namespace ProcessorTestSupport
