// AAX instances driven through the fake host: preparation, blocks, side chain, notifications,
// parameters and state, compared with the processor driven directly.

#include "../../HeapBytesInUse.h"
#include "AAXCallGuard.h"
#include "AAXDescription.h"
#include "AAXStems.h"
#include "FakeAAXHost.h"
#include "JuceAAX_Processor.h"
#include "OrvaneK77RIdentity.h"
#include "ThreadAllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
using AAXClasses::JuceAAX_Processor;

// The rate of every generated signal and of every instance made with default arguments.
constexpr double rate = 48000.0;
const AAX_CTypeID stereoID = OrvaneK77RIdentity::fourCharCode ("jcaa");
const AAX_CTypeID monoID = OrvaneK77RIdentity::fourCharCode ("jcab");

AAX_CTypeID nativeIDFor (int channels)
{
    // Any count other than 1 selects the stereo component.
    return channels == 1 ? monoID : stereoID;
}

/** A deterministic main input: a decaying chord, different on each channel, starting at a sample
    position so that consecutive blocks continue each other. */
juce::AudioBuffer<float> mainSignal (int channels, int numSamples, juce::int64 start)
{
    // Channel c carries a sine at 220 + 110c Hz at amplitude 0.5 plus a shared 3100 Hz sine at
    // 0.2, so peaks stay within 0.7.
    juce::AudioBuffer<float> buffer (channels, numSamples);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < numSamples; ++i)
        {
            // Time comes from the absolute position start + i, so a buffer starting at 1024
            // continues exactly one of 1024 samples starting at 0.
            const auto t = (double) (start + i) / rate;
            buffer.setSample (c, i, (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * (220.0 + 110.0 * c) * t) + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 3100.0 * t)));
        }

    return buffer;
}

/** A loud side-chain signal (a low tone in bursts). */
std::vector<float> sideChainSignal (int numSamples, juce::int64 start)
{
    std::vector<float> samples ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto n = start + i;
        // Switches every 2400 samples (50 ms at 48 kHz) between full and 0.1 amplitude, e.g. n =
        // 2400 gives (1 % 2) = 1, the quiet part.
        const auto burst = (n / 2400) % 2 == 0 ? 1.0 : 0.1;
        samples[(size_t) i] = (float) (0.9 * burst * std::sin (juce::MathConstants<double>::twoPi * 90.0 * (double) n / rate));
    }

    return samples;
}

bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channels)
{
    // The comparison is bitwise through memcmp, not approximate, over the first `channels`
    // channels only; lengths must match exactly.
    if (a.getNumSamples() != b.getNumSamples() || a.getNumChannels() < channels || b.getNumChannels() < channels)
        return false;

    for (int c = 0; c < channels; ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}

/** Settings that compress hard, so that the side chain makes an audible difference. */
const std::vector<std::pair<int, double>> hardCompression { { ParameterIndex::threshold, 0.0 },
                                                            { ParameterIndex::ratio, 1.0 },
                                                            { ParameterIndex::compress, 1.0 },
                                                            { ParameterIndex::gain, 0.3 } };

/**
    The processor driven directly, laid out as an AAX host lays it out: main channels, a one-channel
    side chain and as many outputs, prepared for 1024 samples.
*/
struct DirectProcessor
{
    // The layout is set first, then preparation for 1024, then the play details with a one-channel
    // side chain; the side chain starts inactive, as an AAX instance's does after preparation.
    explicit DirectProcessor (int channels)
        : channels (channels),
          processor (OrvaneK77RAudioProcessor::create (juce::AudioProcessor::wrapperType_AAX))
    {
        EXPECT_TRUE (processor->setBusesLayout (OrvaneK77RAudioProcessor::layoutFor (channels, false)));
        processor->prepareToPlay (rate, 1024);
        processor->setPlayConfigDetails ({ channels, 1 }, { channels }, rate, 1024);
        processor->setInputBusActive (0, true);
        processor->setInputBusActive (1, false);
    }

    void set (const std::vector<std::pair<int, double>>& values)
    {
        // Sets the processor's parameters directly, with no host involved.
        for (const auto& [index, value] : values)
            processor->getParameters()[index]->setValue ((float) value);
    }

    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& main, const float* sideChain, bool hostBypass = false)
    {
        // The side-chain bus is active only for a block that gets one, as the AAX side-chain field
        // decides for the instance.
        processor->setInputBusActive (1, sideChain != nullptr);
        // The main channels come first and the side chain, if any, is the extra last channel;
        // processing overwrites the main channels in place.
        juce::AudioBuffer<float> buffer (channels + (sideChain != nullptr ? 1 : 0), main.getNumSamples());

        for (int c = 0; c < channels; ++c)
            buffer.copyFrom (c, 0, main, c, 0, main.getNumSamples());

        if (sideChain != nullptr)
            buffer.copyFrom (channels, 0, sideChain, main.getNumSamples());

        juce::MidiBuffer midi;

        // The host-bypass path here is what the AAX instance's master bypass is compared against.
        if (hostBypass)
            processor->processBlockBypassed (buffer, midi);
        else
            processor->processBlock (buffer, midi);

        // Returns the side-chain channel too; comparisons look only at the first `channels`
        // channels.
        return buffer;
    }

    int channels;
    std::unique_ptr<OrvaneK77RAudioProcessor> processor;
};

struct AAXInstance
{
    // Describes the plug-in, then instantiates the component whose native ID matches the channel
    // count, at the given rate.
    explicit AAXInstance (int channels, float sampleRate = (float) rate)
        : collection (FakeAAXHost::describe()),
          instance (std::make_unique<FakeAAXHost::Instance> (*collection, nativeIDFor (channels), sampleRate))
    {
    }

    // The reference cast throws std::bad_cast if the effect is not a JuceAAX_Processor.
    JuceAAX_Processor& adapter() { return dynamic_cast<JuceAAX_Processor&> (instance->effect()); }
    OrvaneK77RAudioProcessor& processor() { return adapter().getPluginInstance(); }

    void set (const std::vector<std::pair<int, double>>& values)
    {
        for (const auto& [index, value] : values)
            EXPECT_EQ (instance->effect().SetParameterNormalizedValue (std::to_string (index).c_str(), value), AAX_SUCCESS);
    }

    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& main, const float* sideChain, std::int32_t field)
    {
        // A nonzero field means the host has a side chain connected for this block.
        return instance->run (main, sideChain, field);
    }

    // Declared before instance, so it is destroyed after the instance made from it.
    std::unique_ptr<FakeAAXHost::Collection> collection;
    std::unique_ptr<FakeAAXHost::Instance> instance;
};
} // namespace

//==============================================================================
TEST (AAXPreparation, MonoAndStereoLayoutsWithAOneChannelSideChain)
{
    struct Case
    {
        int channels;
        const char* arrangement;
    };

    for (const auto& c : { Case { 2, "L R" }, Case { 1, "M" } })
    {
        AAXInstance aax (c.channels);
        auto& processor = aax.processor();

        EXPECT_EQ (processor.getNumInputBusesInLayout(), 2);
        EXPECT_EQ (processor.getBusInputChannels (0), c.channels);
        EXPECT_EQ (processor.getBusInputChannels (1), 1) << "the side chain is always one channel";
        EXPECT_EQ (processor.getNumOutputBusesInLayout(), 1);
        EXPECT_EQ (processor.getBusOutputChannels (0), c.channels);
        EXPECT_TRUE (processor.isInputBusActive (0));
        EXPECT_FALSE (processor.isInputBusActive (1));
        EXPECT_EQ (processor.getInputSpeakerArrangement (0), c.arrangement);
        EXPECT_EQ (processor.getOutputSpeakerArrangement (0), c.arrangement);
        EXPECT_EQ (processor.getSampleRate(), rate);
        EXPECT_EQ (processor.getBlockSize(), 1024) << "first prepared for blocks of 1024";
        EXPECT_EQ (aax.adapter().getLargestBufferLength(), 1024);
        // A single report of 0 latency, made at preparation with the default oversampling.
        EXPECT_EQ (aax.instance->controller.reportedLatencies, std::vector<std::int32_t> { 0 });
    }
}

TEST (AAXPreparation, UnknownStemCountsNoChannelsAndItsChannelArrayIsNeverRead)
{
    // The host reports stems not in the table (the empty one included) and a rate of 0. Such a bus
    // counts 0 channels with an empty arrangement text, and the host gives it an empty channel
    // array (not null: any read of it stops the address-sanitizer build). Without outputs nothing
    // is written, not even the host's inputs; without main inputs the outputs are silent. Blocks
    // run with and without the side-chain field and the host's bypass.
    struct Case
    {
        AAX_EStemFormat inputStem, outputStem;
        int inputs, outputs;
        const char *inputArrangement, *outputArrangement;
    };

    const Case cases[] = { { AAX_STEM_FORMAT (13, 2), AAX_STEM_FORMAT (13, 2), 0, 0, "", "" },
                           { AAX_eStemFormat_None, AAX_eStemFormat_None, 0, 0, "", "" },
                           { AAX_STEM_FORMAT (1, 2), AAX_STEM_FORMAT (40, 1), 2, 0, "L R", "" },
                           { AAX_STEM_FORMAT (0, 1), AAX_eStemFormat_None, 1, 0, "M", "" },
                           { AAX_STEM_FORMAT (13, 2), AAX_STEM_FORMAT (1, 2), 0, 2, "", "L R" },
                           { AAX_eStemFormat_None, AAX_STEM_FORMAT (0, 1), 0, 1, "", "M" } };

    auto collection = FakeAAXHost::describe();

    for (const auto& c : cases)
    {
        // The stems as unsigned numbers name each case in failure messages.
        const auto name = "stems " + std::to_string ((std::uint32_t) c.inputStem) + ", " + std::to_string ((std::uint32_t) c.outputStem);
        // A rate of 0 with the case's stems, both possibly outside the known table.
        FakeAAXHost::Instance instance (*collection, stereoID, 0.0f, c.inputStem, c.outputStem);
        auto& effect = instance.effect();
        auto& processor = dynamic_cast<JuceAAX_Processor&> (effect).getPluginInstance();

        EXPECT_EQ (processor.getBusInputChannels (0), c.inputs) << name;
        EXPECT_EQ (processor.getBusInputChannels (1), 1) << name;
        EXPECT_EQ (processor.getBusOutputChannels (0), c.outputs) << name;
        EXPECT_EQ (processor.getInputSpeakerArrangement (0), c.inputArrangement) << name;
        EXPECT_EQ (processor.getOutputSpeakerArrangement (0), c.outputArrangement) << name;

        // Makes the fake host give the block as many output channels as the processor's layout
        // has.
        instance.outputChannels = c.outputs;
        juce::int64 position = 0;

        for (const auto bypass : { false, true })
        {
            // 1.0 turns the master bypass on and 0.0 turns it off.
            ASSERT_EQ (effect.SetParameterNormalizedValue (JuceAAX_Processor::masterBypassID, bypass ? 1.0 : 0.0), AAX_SUCCESS);

            for (const std::int32_t sideChainField : { 0, 1 })
            {
                const auto input = mainSignal (c.inputs, 512, position);
                const auto key = sideChainSignal (512, position);
                const auto output = instance.run (input, key.data(), sideChainField, c.inputs > 0);
                const auto block = name + (bypass ? ", bypassed" : "") + ", side-chain field " + std::to_string (sideChainField);

                // Compared with a freshly generated copy, since a write into the host's inputs
                // would change input.
                EXPECT_TRUE (sameSamples (input, mainSignal (c.inputs, 512, position), c.inputs)) << block << ": the host's inputs stay as they were";
                EXPECT_EQ (key, sideChainSignal (512, position)) << block;
                // Even a nonzero side-chain field leaves the side chain inactive when the layout
                // has no channels.
                EXPECT_FALSE (processor.isInputBusActive (1)) << block << ": a side chain is fed only to a layout with channels";
                ASSERT_EQ (output.getNumChannels(), c.outputs) << block;

                // An empty Range means both the minimum and the maximum are 0, so every sample is
                // 0.
                for (int channel = 0; channel < c.outputs; ++channel)
                    EXPECT_EQ (output.findMinMax (channel, 0, 512), juce::Range<float>()) << block << ": output " << channel << " is silent";

                // Advancing the position keeps the generated signal continuous from block to
                // block.
                position += 512;
            }
        }
    }
}

//==============================================================================
TEST (AAXParameters, IDsStepsAndDefaultsAsAAXHostsSeeThem)
{
    struct Case
    {
        const char* id;
        const char* name;
        int steps;
        bool discrete;
        double defaultValue;
    };

    // The master bypass comes first, then the plug-in's parameters with IDs "0" to "12"; 1001
    // steps marks the two continuous ones, and the float defaults are written as floats widened to
    // double so that the exact comparisons match.
    const Case cases[] = { { "MasterBypassID", "Master Bypass", 2, true, 0.0 },
                           { "0", "Mix", 1001, false, 1.0 },
                           { "1", "HPF", 1001, false, 0.0 },
                           { "2", "Limit", 3, true, 0.0 },
                           { "3", "Compress", 3, true, 1.0 },
                           { "4", "Meter", 3, true, 0.5 },
                           { "5", "Gain", 11, true, (double) 0.1f },
                           { "6", "Ratio", 5, true, 0.5 },
                           { "7", "Threshold", 16, true, (double) 0.53333336f },
                           { "8", "Compress Recovery", 5, true, 1.0 },
                           { "9", "Limit Level", 17, true, 0.5 },
                           { "10", "Limit Recovery", 4, true, 1.0 },
                           { "11", "Bypass", 2, true, 0.0 },
                           { "12", "Ext SideChain", 2, true, 1.0 } };

    AAXInstance aax (2);
    auto& effect = aax.instance->effect();
    // The master bypass plus the plug-in's 13 parameters.
    ASSERT_EQ (effect.GetNumberOfParameters(), 14);

    for (int i = 0; i < 14; ++i)
    {
        const auto& c = cases[i];
        const auto* parameter = effect.GetParameterByIndex (i);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->identifier, c.id);
        EXPECT_EQ (parameter->name, c.name) << c.id;
        EXPECT_EQ (parameter->numberOfSteps, c.steps) << c.id;
        EXPECT_EQ (parameter->discrete, c.discrete) << c.id;
        EXPECT_EQ (parameter->defaultValue, c.defaultValue) << c.id;
        EXPECT_EQ (parameter->value, c.defaultValue) << c.id << " starts at its default";
    }
}

TEST (AAXParameters, HostAutomationReachesTheProcessorAndItsOwnChangesReachTheHost)
{
    AAXInstance aax (2);
    auto& effect = aax.instance->effect();
    auto& processor = aax.processor();

    ASSERT_EQ (effect.SetParameterNormalizedValue ("7", 0.0), AAX_SUCCESS);
    // Threshold at normalised 0 gives -20 dB in the processor's settings.
    EXPECT_EQ (processor.getActiveSettings().thresholdDb, -20.0);

    ASSERT_EQ (effect.SetParameterNormalizedValue ("0", 0.25), AAX_SUCCESS);
    EXPECT_FLOAT_EQ (processor.getParameters()[ParameterIndex::mix]->getValue(), 0.25f);

    // A change made inside the plug-in (its editor) updates the host's copy.
    processor.getParameters()[ParameterIndex::ratio]->setValueNotifyingHost (0.75f);
    double value = -1.0;
    // value starts at -1 so that the check proves the call wrote it.
    ASSERT_EQ (effect.GetParameterNormalizedValue ("6", &value), AAX_SUCCESS);
    EXPECT_DOUBLE_EQ (value, 0.75);

    // "13" is one past the last index; "-1", "x", "" and "007x" are not plain indices, so a
    // numeric prefix alone is not accepted.
    for (const auto* unknown : { "13", "-1", "x", "", "007x" })
        EXPECT_EQ (effect.SetParameterNormalizedValue (unknown, 0.5), AAX_ERROR_INVALID_PARAMETER_ID) << unknown;
}

TEST (AAXParameters, LatencyReachesTheControllerAtPreparationAndOnEveryChange)
{
    AAXInstance aax (2);
    aax.processor().setOversamplingFactor (4);
    aax.processor().setOversamplingFactor (8);
    aax.processor().setOversamplingFactor (1);
    // One report at preparation, 52 on the change to 4, none for 4 to 8 (the latency stays 52),
    // and 0 on the return to 1: reports come only when the latency changes.
    EXPECT_EQ (aax.instance->controller.reportedLatencies, (std::vector<std::int32_t> { 0, 52, 0 }));
}

TEST (AAXParameters, ChunkCarriesTheSettingsToAnotherInstance)
{
    AAXInstance source (2), destination (2);
    source.set ({ { ParameterIndex::threshold, 0.2 }, { ParameterIndex::limit, 1.0 }, { ParameterIndex::mix, 0.4 } });

    auto& effect = source.instance->effect();
    std::uint32_t size = 0;
    // The size is asked for first, and a buffer of that size then receives the chunk.
    ASSERT_EQ (effect.GetChunkSize (JuceAAX_Processor::chunkID, &size), AAX_SUCCESS);
    ASSERT_GT (size, 0u);

    std::vector<unsigned char> bytes (size);
    // The chunk points into the caller-owned bytes buffer.
    AAX_SPlugInChunk chunk { 0, size, bytes.data() };
    ASSERT_EQ (effect.GetChunk (JuceAAX_Processor::chunkID, &chunk), AAX_SUCCESS);
    ASSERT_EQ (destination.instance->effect().SetChunk (JuceAAX_Processor::chunkID, &chunk), AAX_SUCCESS);

    for (const auto index : { ParameterIndex::threshold, ParameterIndex::limit, ParameterIndex::mix })
    {
        const auto expected = source.processor().getParameters()[index]->getValue();
        EXPECT_EQ (destination.processor().getParameters()[index]->getValue(), expected) << index;

        double hostValue = -1.0;
        destination.instance->effect().GetParameterNormalizedValue (std::to_string (index).c_str(), &hostValue);
        // Compared as double against the float the processor holds, so the host's copy must carry
        // the exact same value.
        EXPECT_EQ (hostValue, (double) expected) << "the host's copy follows the restored state";
    }

    // An ID other than the plug-in's chunk ID is rejected.
    EXPECT_EQ (effect.GetChunkSize (OrvaneK77RIdentity::fourCharCode ("none"), &size), AAX_ERROR_INVALID_CHUNK_ID);

    // A chunk that is not a state of this plug-in changes nothing.
    std::vector<unsigned char> garbage (size, 0x5a);
    AAX_SPlugInChunk bad { JuceAAX_Processor::chunkID, size, garbage.data() };
    // The result is not checked; only the unchanged parameters matter.
    destination.instance->effect().SetChunk (JuceAAX_Processor::chunkID, &bad);
    // The destination took mix from the source's chunk earlier, so equality here shows the garbage
    // chunk changed nothing.
    EXPECT_EQ (destination.processor().getParameters()[ParameterIndex::mix]->getValue(),
               source.processor().getParameters()[ParameterIndex::mix]->getValue());
}

//==============================================================================
class AAXAudio : public testing::TestWithParam<std::tuple<int, bool, int>>
{
};

TEST_P (AAXAudio, SameSamplesAsTheProcessorDrivenDirectly)
{
    // Channel count, whether a side chain is fed, and the oversampling factor.
    const auto [channels, sideChain, factor] = GetParam();

    AAXInstance aax (channels);
    DirectProcessor direct (channels);
    aax.processor().setOversamplingFactor (factor);
    direct.processor->setOversamplingFactor (factor);
    aax.set (hardCompression);
    direct.set (hardCompression);

    juce::int64 position = 0;

    // Lengths of 1024 or less, including 1 and the odd 333, continuing one signal over 4594
    // samples.
    for (const auto length : { 1024, 512, 333, 1024, 1, 700 })
    {
        const auto input = mainSignal (channels, length, position);
        const auto key = sideChainSignal (length, position);
        // A null key means no side chain, and field 0 goes with it.
        const auto* keyPointer = sideChain ? key.data() : nullptr;

        const auto throughHost = aax.run (input, keyPointer, sideChain ? 1 : 0);
        const auto driven = direct.run (input, keyPointer);

        // ASSERT stops at the first mismatch, since each later block depends on the state the
        // earlier ones left.
        ASSERT_TRUE (sameSamples (throughHost, driven, channels)) << "block at " << position;
        EXPECT_TRUE (sameSamples (input, mainSignal (channels, length, position), channels)) << "the host's inputs stay as they were";

        if (sideChain)
        {
            EXPECT_TRUE (aax.processor().isInputBusActive (1));
            EXPECT_EQ (key, sideChainSignal (length, position)) << "the side-chain input stays as it was";
        }

        position += length;
    }

    // Without this check, an instance that ignored the side chain would pass the comparisons
    // above.
    if (sideChain)
    {
        // The same run without the side chain ends elsewhere: the side chain was read.
        AAXInstance unkeyed (channels);
        unkeyed.processor().setOversamplingFactor (factor);
        unkeyed.set (hardCompression);
        const auto input = mainSignal (channels, 4096, 0);
        const auto key = sideChainSignal (4096, 0);
        AAXInstance keyed (channels);
        keyed.processor().setOversamplingFactor (factor);
        keyed.set (hardCompression);
        // The unkeyed instance gets the same key pointer but field 0, so any difference comes from
        // the side chain being read.
        EXPECT_FALSE (sameSamples (keyed.run (input, key.data(), 1), unkeyed.run (input, key.data(), 0), channels));
    }
}

// 2 channel counts × 2 side-chain settings × 2 factors give 8 cases.
INSTANTIATE_TEST_SUITE_P (ChannelsSideChainAndFactor,
                          AAXAudio,
                          testing::Combine (testing::Values (1, 2), testing::Bool(), testing::Values (1, 4)));

//==============================================================================
TEST (AAXSideChain, NotificationsSetTheFlagAndEachBlockTakesItsOwnField)
{
    AAXInstance aax (2);
    DirectProcessor direct (2);
    aax.set (hardCompression);
    direct.set (hardCompression);
    auto& effect = aax.instance->effect();
    auto& processor = aax.processor();

    struct Step
    {
        AAX_CTypeID notification;
        bool activeAfterNotification;
        std::int32_t field;
    };

    // The block's field wins over the last notification, both ways.
    const Step steps[] = { { AAX_eNotificationEvent_SideChainBeingConnected, true, 1 },
                           { AAX_eNotificationEvent_SideChainBeingDisconnected, false, 1 },
                           { AAX_eNotificationEvent_SideChainBeingConnected, true, 0 },
                           { AAX_eNotificationEvent_SideChainBeingConnected, true, 7 },
                           { AAX_eNotificationEvent_SideChainBeingDisconnected, false, 0 } };

    juce::int64 position = 0;

    for (const auto& step : steps)
    {
        EXPECT_EQ (effect.NotificationReceived (step.notification, nullptr, 0), AAX_SUCCESS);
        // Right after the notification the side-chain flag follows it.
        EXPECT_EQ (processor.isInputBusActive (1), step.activeAfterNotification);

        const auto input = mainSignal (2, 1024, position);
        const auto key = sideChainSignal (1024, position);
        const auto output = aax.run (input, key.data(), step.field);

        // After the block, the field decides: 7 counts as on like 1, since any nonzero field
        // activates the side chain.
        EXPECT_EQ (processor.isInputBusActive (1), step.field != 0);
        // The direct processor gets the key only when the field is nonzero, whatever the
        // notification said.
        EXPECT_TRUE (sameSamples (output, direct.run (input, step.field != 0 ? key.data() : nullptr), 2)) << "block at " << position;
        position += 1024;
    }
}

TEST (AAXSideChain, FieldOffNeverReadsPastTheMainInputs)
{
    // A host without a side-chain slot in its input array, or with a side-chain field but no
    // channel behind it: the block runs on the main inputs alone. (A read past the array would
    // stop the address-sanitizer build.)
    for (const auto channels : { 1, 2 })
    {
        AAXInstance aax (channels);
        DirectProcessor direct (channels);
        aax.set (hardCompression);
        direct.set (hardCompression);

        const auto first = mainSignal (channels, 1024, 0);
        // The fourth argument false gives the host's input array no side-chain slot.
        EXPECT_TRUE (sameSamples (aax.instance->run (first, nullptr, 0, false), direct.run (first, nullptr), channels));

        const auto second = mainSignal (channels, 1024, 1024);
        // Field 1 with a null key: the field is set but there is no channel behind it.
        EXPECT_TRUE (sameSamples (aax.run (second, nullptr, 1), direct.run (second, nullptr), channels));
        EXPECT_FALSE (aax.processor().isInputBusActive (1)) << "a side chain without a channel is not fed";
    }
}

//==============================================================================
TEST (AAXBlocks, LongerBlockThanPreparedGivesTheSamplesOfPiecesSentOneByOne)
{
    // Blocks longer than the prepared 1024, e.g. 2500 splits into pieces of 1024, 1024 and 452,
    // and 100 is a single piece.
    for (const auto sideChain : { false, true })
    {
        for (const auto& lengths : { std::vector<int> { 2048 }, std::vector<int> { 2500, 100, 4096 } })
        {
            AAXInstance whole (2), pieces (2);
            whole.set (hardCompression);
            pieces.set (hardCompression);
            juce::int64 position = 0;

            for (const auto length : lengths)
            {
                const auto input = mainSignal (2, length, position);
                const auto key = sideChainSignal (length, position);
                const auto* keyPointer = sideChain ? key.data() : nullptr;
                const auto output = whole.run (input, keyPointer, sideChain ? 1 : 0);

                // The second instance gets each piece of at most 1024 samples as its own block, at
                // the matching signal position.
                for (int start = 0; start < length; start += 1024)
                {
                    const auto piece = juce::jmin (1024, length - start);
                    // The key pointer is offset by the piece's start so that the side chain stays
                    // aligned with the main piece.
                    const auto pieceOutput = pieces.run (mainSignal (2, piece, position + start), keyPointer != nullptr ? keyPointer + start : nullptr, sideChain ? 1 : 0);

                    for (int c = 0; c < 2; ++c)
                        ASSERT_EQ (std::memcmp (output.getReadPointer (c, start), pieceOutput.getReadPointer (c), sizeof (float) * (size_t) piece), 0)
                            << "block of " << length << ", piece at " << start << (sideChain ? ", side chain" : "");
                }

                // The new length is applied to the layout; the processor is not prepared again.
                EXPECT_EQ (whole.adapter().getLastBufferLength(), length);
                // The processor's block size follows the long block while the prepared maximum
                // stays 1024.
                EXPECT_EQ (whole.processor().getBlockSize(), length);
                EXPECT_EQ (whole.adapter().getLargestBufferLength(), 1024);
                EXPECT_EQ (whole.processor().getBusInputChannels (1), 1);
                position += length;
            }
        }
    }
}

TEST (AAXBlocks, ShorterBlocksReapplyTheLayoutWithTheirLength)
{
    AAXInstance aax (2);
    auto& processor = aax.processor();
    // A full block of 1024, then a shorter one continuing the signal.
    aax.run (mainSignal (2, 1024, 0), nullptr, 0);
    aax.run (mainSignal (2, 512, 1024), nullptr, 0);

    EXPECT_EQ (aax.adapter().getLastBufferLength(), 512);
    EXPECT_EQ (processor.getBlockSize(), 512);
    EXPECT_EQ (aax.adapter().getLargestBufferLength(), 1024);
    EXPECT_EQ (processor.getBusInputChannels (0), 2);
    EXPECT_EQ (processor.getBusInputChannels (1), 1);
    EXPECT_EQ (processor.getBusOutputChannels (0), 2);
    EXPECT_EQ (processor.getInputSpeakerArrangement (0), "L R");
}

TEST (AAXBlocks, TwoInstancesInOneCallbackEachProcessTheirOwnContext)
{
    // first and second are processed in one callback; firstAlone and secondAlone are the same
    // set-ups each run on its own, as references.
    AAXInstance first (2), second (1), firstAlone (2), secondAlone (1);
    second.set (hardCompression);
    secondAlone.set (hardCompression);

    const auto stereoInput = mainSignal (2, 1024, 0);
    const auto monoInput = mainSignal (1, 1024, 5000);
    const auto key = sideChainSignal (1024, 0);

    // Each instance gets its own field array: the first with a side chain and field 1, the second
    // without one.
    auto& firstFields = first.instance->contextFor (stereoInput, key.data(), 1);
    auto& secondFields = second.instance->contextFor (monoInput, nullptr, 0);
    void* const instances[] = { firstFields.data(), secondFields.data() };
    // One call through the first's component with a two-entry instance array processes both
    // contexts, as a host's callback may.
    first.instance->component.processProc (instances, instances + 2);

    EXPECT_TRUE (sameSamples (first.instance->outputs, firstAlone.run (stereoInput, key.data(), 1), 2));
    EXPECT_TRUE (sameSamples (second.instance->outputs, secondAlone.run (monoInput, nullptr, 0), 1));
}

//==============================================================================
TEST (AAXNotifications, OfflineProcessingAndOthers)
{
    AAXInstance aax (2);
    auto& effect = aax.instance->effect();
    auto& processor = aax.processor();

    EXPECT_EQ (effect.NotificationReceived (AAX_eNotificationEvent_EnteringOfflineMode, nullptr, 0), AAX_SUCCESS);
    // Entering offline mode makes the processor non-realtime, and leaving it makes it realtime
    // again.
    EXPECT_TRUE (processor.isNonRealtime());
    EXPECT_EQ (effect.NotificationReceived (AAX_eNotificationEvent_ExitingOfflineMode, nullptr, 0), AAX_SUCCESS);
    EXPECT_FALSE (processor.isNonRealtime());

    // A notification the plug-in does not handle goes to the base alone and changes nothing.
    const std::int32_t data = 1;
    // An unknown notification code, sent with a payload.
    EXPECT_EQ (effect.NotificationReceived (OrvaneK77RIdentity::fourCharCode ("AXzz"), &data, sizeof (data)), AAX_SUCCESS);
    EXPECT_FALSE (processor.isNonRealtime());
    EXPECT_FALSE (processor.isInputBusActive (1));
    EXPECT_TRUE (processor.isInputBusActive (0));
}

TEST (AAXBypass, MasterBypassPassesTheInputAsLateAsTheLatencyWhileTheDetectorsRecover)
{
    // Factor 1 has no latency; factors 2 and 16 both have 52 samples, as the assert below
    // requires.
    for (const auto factor : { 1, 2, 16 })
    {
        AAXInstance aax (2);
        DirectProcessor direct (2);
        aax.set (hardCompression);
        direct.set (hardCompression);
        aax.processor().setOversamplingFactor (factor);
        direct.processor->setOversamplingFactor (factor);
        auto& effect = aax.instance->effect();

        const auto latency = aax.processor().getLatencySamples();
        ASSERT_EQ (latency, factor == 1 ? 0 : 52);
        juce::int64 position = 0;

        // Processed, then bypassed by the host, then processed again: the bypassed blocks are the
        // input as late as the latency the host compensates (the input itself at the host rate),
        // and the processor runs its bypassed variant (as the direct one does).
        for (const auto bypassed : { false, true, true, false, false })
        {
            // The pattern is processed, bypassed twice, then processed twice, so the detectors'
            // state crosses both transitions.
            ASSERT_EQ (effect.SetParameterNormalizedValue (JuceAAX_Processor::masterBypassID, bypassed ? 1.0 : 0.0), AAX_SUCCESS);

            const auto input = mainSignal (2, 1024, position);
            const auto key = sideChainSignal (1024, position);
            const auto output = aax.run (input, key.data(), 1);

            if (bypassed)
            {
                // The bypassed output is the input delayed by the latency: at factor 1 it is the
                // input itself, at 52 it is the signal starting 52 samples earlier; the first
                // bypassed block is at 1024, so the start is never negative.
                EXPECT_TRUE (sameSamples (output, mainSignal (2, 1024, position - latency), 2)) << "factor " << factor << ", block at " << position;
            }

            // Every block, bypassed or not, also matches the direct processor run with the same
            // bypass choice.
            EXPECT_TRUE (sameSamples (output, direct.run (input, key.data(), bypassed), 2)) << "factor " << factor << ", block at " << position;
            position += 1024;
        }

        double value = -1.0;
        ASSERT_EQ (effect.GetParameterNormalizedValue (JuceAAX_Processor::masterBypassID, &value), AAX_SUCCESS);
        // The last block ran unbypassed, so the host's master bypass reads 0.
        EXPECT_EQ (value, 0.0);
        EXPECT_EQ (aax.processor().getParameters()[ParameterIndex::bypass]->getValue(), 0.0f) << "the plug-in's own Bypass is another parameter";
    }
}

//==============================================================================
TEST (AAXAllocation, BlockCallsAllocateNothing)
{
    for (const auto factor : { 1, 4 })
    {
        AAXInstance aax (2);
        aax.processor().setOversamplingFactor (factor);
        aax.set (hardCompression);
        auto& effect = aax.instance->effect();
        auto& host = *aax.instance;

        struct Block
        {
            int length;
            std::int32_t sideChainField;
            bool bypass;
        };

        // Lengths of 2048, 4096 and 5000 are longer than the prepared 1024; 1 and 333 are odd
        // short ones, and two blocks run bypassed.
        const Block blocks[] = { { 1024, 0, false }, { 512, 1, false }, { 2048, 1, false }, { 5000, 0, false }, { 333, 1, true }, { 1024, 1, true }, { 4096, 0, false }, { 1, 1, false } };
        juce::int64 position = 0;

        for (const auto& block : blocks)
        {
            effect.SetParameterNormalizedValue (JuceAAX_Processor::masterBypassID, block.bypass ? 1.0 : 0.0);
            // The notification given is the opposite of the block's field, so the block has to
            // switch the side chain itself within the counted call.
            effect.NotificationReceived (block.sideChainField != 0 ? AAX_eNotificationEvent_SideChainBeingDisconnected
                                                                   : AAX_eNotificationEvent_SideChainBeingConnected,
                                         nullptr,
                                         0);

            const auto input = mainSignal (2, block.length, position);
            const auto key = sideChainSignal (block.length, position);
            // The context is built before the counter exists, so its own allocations are not
            // counted.
            auto& fields = host.contextFor (input, key.data(), block.sideChainField);
            void* const instances[] = { fields.data() };

            // Counts only this thread's allocations between here and the check, so the block call
            // alone is measured.
            const ThreadAllocationCounter counter;
            host.component.processProc (instances, instances + 1);
            EXPECT_EQ (counter.count(), 0) << "factor " << factor << ", block of " << block.length;
            position += block.length;
        }
    }
}

TEST (AAXAllocation, CountingSeesAllocations)
{
    const ThreadAllocationCounter counter;
    // Allocating and freeing a String gives the counter something to see, showing that a zero
    // above is not from a counter that never counts.
    auto* text = new juce::String ("not empty");
    delete text;
    EXPECT_GT (counter.count(), 0) << "the counting hook itself works";
}

//==============================================================================
TEST (AAXFaults, NoExceptionLeavesTheHostsCalls)
{
    // The description, when the host's collection throws.
    struct ThrowingCollection : FakeAAXHost::Collection
    {
        // Throws at a call late in the description, after the components have been added.
        AAX_Result SetManufacturerName (const char*) override { throw std::runtime_error ("the host failed"); }
    };

    ThrowingCollection collection;
    AAX_Result result = AAX_SUCCESS;
    EXPECT_NO_THROW (result = GetEffectDescriptions (&collection));
    // The exception becomes AAXCallGuard::callFailed instead of reaching the host.
    EXPECT_EQ (result, AAXCallGuard::callFailed);

    // The initialisation, when the host's controller throws.
    {
        std::unique_ptr<AAX_CEffectParameters> effect (JuceAAX_Processor::Create());
        ASSERT_NE (effect, nullptr);
        FakeAAXHost::Controller controller;
        // Makes the controller throw when asked for the sample rate during Initialize.
        controller.sampleRateThrows = true;
        EXPECT_NO_THROW (result = effect->Initialize (&controller));
        EXPECT_EQ (result, AAXCallGuard::callFailed);
    }

    // The host's automation, when a listener of the processor throws.
    struct ThrowingListener : juce::AudioProcessorListener
    {
        // Throws from the parameter-change callback that automation from the host triggers.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { throw std::runtime_error ("a listener failed"); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    };

    AAXInstance aax (2);
    ThrowingListener listener;
    aax.processor().addListener (&listener);
    EXPECT_NO_THROW (result = aax.instance->effect().SetParameterNormalizedValue (std::to_string (ParameterIndex::gain).c_str(), 0.3));
    EXPECT_EQ (result, AAXCallGuard::callFailed);
    // The listener is declared after aax and destroyed before it, so it has to be removed first.
    aax.processor().removeListener (&listener);
}

TEST (AAXPreparation, PreparationAfterAHugeBlockStaysBounded)
{
    // The block length is AAX's only announcement of a maximum: a host that initialises the
    // effect again after a block of a million samples gets it prepared for at most 8192.
    constexpr int total = 1 << 20;
    // 2 channels of 2^20 floats, 8 MiB, shared by both runs.
    const auto signal = mainSignal (2, total, 0);

    // The same million samples in blocks of `length`, then the initialisation again.
    const auto afterBlocksOf = [&] (int length, size_t& heldBytes)
    {
        // On the heap so that the instance can be returned from the lambda and used afterwards.
        auto aax = std::make_unique<AAXInstance> (2);
        aax->set (hardCompression);

        // 2^20 divides evenly into 128 blocks of 8192, or a single block of 2^20.
        for (int start = 0; start < total; start += length)
        {
            juce::AudioBuffer<float> block (2, length);

            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, signal, c, start, length);

            aax->run (block, nullptr, 0);
        }

        // Measures only the bytes the repeated Initialize leaves held.
        const auto before = heapBytesInUse();
        EXPECT_EQ (aax->instance->effect().Initialize (&aax->instance->controller), AAX_SUCCESS);
        heldBytes = heapBytesInUse() - before;
        // Either history ends prepared for 8192, the cap.
        EXPECT_EQ (aax->adapter().getLargestBufferLength(), 8192);
        return aax;
    };

    size_t boundBytes = 0, hugeBytes = 0;
    auto bound = afterBlocksOf (8192, boundBytes);
    auto huge = afterBlocksOf (total, hugeBytes);
    // A single stereo float buffer of 2^20 samples is 8 MiB, more than the 4 MiB allowed beyond
    // the bounded run.
    EXPECT_LT (hugeBytes, boundBytes + ((size_t) 4 << 20)) << "held " << hugeBytes << " bytes against " << boundBytes;
    // Records both measurements as test properties in the test report.
    testing::Test::RecordProperty ("heldBytesAfterBlocksOf8192", std::to_string (boundBytes));
    testing::Test::RecordProperty ("heldBytesAfterABlockOf1048576", std::to_string (hugeBytes));

    juce::int64 position = total;

    // Blocks after the re-initialisation, continuing from sample 2^20, must give the same samples
    // in both instances.
    for (const auto length : { 512, 4096 })
    {
        const auto input = mainSignal (2, length, position);
        EXPECT_TRUE (sameSamples (huge->run (input, nullptr, 0), bound->run (input, nullptr, 0), 2)) << "block of " << length;
        position += length;
    }
}
