#include "ProcessorTestSupport.h"

#include <random>

using namespace ProcessorTestSupport;

namespace
{
constexpr auto audioUnit = juce::AudioProcessor::wrapperType_AudioUnit;
constexpr auto vst3 = juce::AudioProcessor::wrapperType_VST3;

juce::uint32 fakeNow = 100000;
juce::uint32 fakeClock() { return fakeNow; }

/** The state block of an XML text, in the framework's binary form. */
juce::MemoryBlock stateOf (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) xml.getNumBytesAsUTF8());
    out << xml;
    out.writeByte (0);
    return block;
}

const juce::String defaultStateText =
    "<TQRK77RSETTINGS Version=\"1.2.0\" Mix=\"1\" HPF=\"0\" Limit=\"0\" Compress=\"1\" MeterMode=\"0.5\" "
    "GainMakeUp=\"0.10000000149011611938\" CompRatio=\"0.5\" CompThreshold=\"0.53333336114883422852\" "
    "CompRecovery=\"1\" LimitLevel=\"0.5\" LimitRecovery=\"1\" Bypass=\"0\" ExtSidechain=\"1\" "
    "Calibration=\"22\" Oversampling=\"1\"/>";

void restore (OrvaneK77RAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

void expectSameSettings (const OrvaneK77RData& a, const OrvaneK77RData& b)
{
    EXPECT_EQ (a.mixAmount, b.mixAmount);
    EXPECT_EQ (a.hpfFrequency, b.hpfFrequency);
    EXPECT_EQ (a.limitMode, b.limitMode);
    EXPECT_EQ (a.compressMode, b.compressMode);
    EXPECT_EQ (a.meterMode, b.meterMode);
    EXPECT_EQ (a.gainDb, b.gainDb);
    EXPECT_EQ (a.ratioIndex, b.ratioIndex);
    EXPECT_EQ (a.thresholdDb, b.thresholdDb);
    EXPECT_EQ (a.compRecoveryIndex, b.compRecoveryIndex);
    EXPECT_EQ (a.limitLevelDb, b.limitLevelDb);
    EXPECT_EQ (a.limitRecoveryIndex, b.limitRecoveryIndex);
    EXPECT_EQ (a.bypassRamp.target, b.bypassRamp.target);
    EXPECT_EQ (a.extSidechain, b.extSidechain);
    EXPECT_EQ (a.calibrationGain, b.calibrationGain);
}
} // namespace

TEST (Programs, DrumsParallelLoadsIntoTheActiveSlotKeepingItsCalibration)
{
    auto processor = makePrepared (audioUnit);
    processor->setActiveCalibrationGain (OrvaneK77RAudioProcessor::calibrationGainFor (18));
    processor->setParameter (ParameterIndex::meter, 0.0f);
    processor->setParameter (ParameterIndex::bypass, 1.0f);

    processor->setCurrentProgram (4);
    const auto settings = processor->getActiveSettings();

    EXPECT_EQ (processor->getCurrentProgram(), 4);
    EXPECT_EQ (settings.mixAmount, 0.2);
    EXPECT_EQ (settings.hpfFrequency, 24.0);
    EXPECT_EQ (settings.limitMode, 1);
    EXPECT_EQ (settings.limitLevelDb, 5.0);
    EXPECT_EQ (settings.thresholdDb, -16.0);
    EXPECT_EQ (settings.gainDb, 14.0);
    EXPECT_EQ (settings.meterMode, 1);
    EXPECT_EQ (settings.bypassRamp.target, 0.0) << "a program is in circuit";
    EXPECT_EQ (settings.calibrationGain, OrvaneK77RAudioProcessor::calibrationGainFor (18));
    EXPECT_EQ (processor->getSlotSettings (1).mixAmount, 1.0) << "the other slot is untouched";
}

TEST (Programs, NumbersOutOfRangeSelectTheNearestProgram)
{
    auto processor = OrvaneK77RAudioProcessor::create (audioUnit);

    processor->setCurrentProgram (20);
    EXPECT_EQ (processor->getCurrentProgram(), 12);
    EXPECT_EQ (processor->getActiveSettings().ratioIndex, 1) << "Vocals Smooth: 2:1";

    processor->setCurrentProgram (-3);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getActiveSettings().ratioIndex, 2) << "Default: 3:1";
}

TEST (Programs, SelectionsWithinHalfASecondOfARestoreChangeOnlyTheNumber)
{
    auto processor = OrvaneK77RAudioProcessor::create (audioUnit);
    processor->setMillisecondClock (fakeClock);

    struct Case
    {
        juce::uint32 delay;
        bool loads;
    };

    for (const auto c : { Case { 200, false }, Case { 499, false }, Case { 500, true }, Case { 600, true } })
    {
        processor->setCurrentProgram (0);
        fakeNow = 1000000;
        restore (*processor, stateOf (defaultStateText.replace ("Mix=\"1\"", "Mix=\"0.5\"")));

        fakeNow += c.delay;
        processor->setCurrentProgram (4);

        EXPECT_EQ (processor->getCurrentProgram(), 4) << c.delay;
        EXPECT_EQ (processor->getActiveSettings().mixAmount, c.loads ? 0.2 : 0.5) << c.delay << " ms after the restore";
    }

    // A block that is not a state still stamps the restore time.
    fakeNow = 2000000;
    processor->setStateInformation ("12345678", 8);
    fakeNow += 100;
    processor->setCurrentProgram (9);
    EXPECT_EQ (processor->getActiveSettings().mixAmount, 0.2);
}

TEST (SavedState, DefaultSettingIsWrittenByteForByte)
{
    removeUserDefaults();
    auto processor = OrvaneK77RAudioProcessor::create (audioUnit);

    juce::MemoryBlock block;
    processor->getStateInformation (block);
    const auto expected = stateOf (defaultStateText);

    ASSERT_EQ (block.getSize(), expected.getSize());
    EXPECT_EQ (block, expected) << juce::String::fromUTF8 ((const char*) block.getData() + 8, (int) block.getSize() - 9);

    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
}

TEST (SavedState, RestoresLenientlyAttributeByAttribute)
{
    struct Case
    {
        const char* what;
        juce::String xml;
        double mix;
    };
    const Case cases[] = {
        { "the default state", defaultStateText.replace ("Mix=\"1\"", "Mix=\"0.25\""), 0.25 },
        { "a lower-case tag", defaultStateText.replace ("Mix=\"1\"", "Mix=\"0.25\"").replace ("TQRK77RSETTINGS", "tqrk77rsettings"), 0.25 },
        { "a missing Mix", defaultStateText.replace ("Mix=\"1\" ", ""), 1.0 },
        { "a misnamed Mix", defaultStateText.replace ("Mix=\"1\"", "mix=\"0.25\""), 1.0 },
        { "a Mix that is not a number", defaultStateText.replace ("Mix=\"1\"", "Mix=\"abc\""), 0.0 },
    };

    for (const auto& c : cases)
    {
        auto processor = OrvaneK77RAudioProcessor::create (audioUnit);
        processor->setParameter (ParameterIndex::mix, 0.75f);
        restore (*processor, stateOf (c.xml));
        EXPECT_EQ (processor->getActiveSettings().mixAmount, c.mix) << c.what;
    }
}

TEST (SavedState, OversamplingAndCalibrationAreRestoredWithinTheirRanges)
{
    struct Case
    {
        const char* oversampling;
        int factor;
        int latency;
        int changes;
    };
    const Case factors[] = { { "4", 4, 52, 2 }, { "0", 1, 0, 0 }, { "32", 1, 0, 0 }, { "3", 3, 52, 2 }, { "x", 1, 0, 0 } };

    for (const auto& c : factors)
    {
        auto processor = makePrepared (audioUnit);
        ChangeCounter counter;
        processor->addListener (&counter);
        restore (*processor, stateOf (defaultStateText.replace ("Oversampling=\"1\"", juce::String ("Oversampling=\"") + c.oversampling + "\"")));

        EXPECT_EQ (processor->getOversamplingFactor(), c.factor) << c.oversampling;
        EXPECT_EQ (processor->getLatencySamples(), c.latency) << c.oversampling;
        EXPECT_EQ (counter.changes, c.changes) << "listeners told for " << c.oversampling;
        processor->removeListener (&counter);
    }

    auto processor = OrvaneK77RAudioProcessor::create (audioUnit);
    restore (*processor, stateOf (defaultStateText.replace ("Calibration=\"22\"", "Calibration=\"18\"")));
    EXPECT_NEAR (processor->getSlotSettings (0).calibrationGain, OrvaneK77RData::calibrationGainForDbu (18.0), 1.0e-12);
    EXPECT_EQ (processor->getSlotSettings (1).calibrationGain, 14.5075);

    restore (*processor, stateOf (defaultStateText.replace ("Calibration=\"22\"", "Calibration=\"-200\"")));
    EXPECT_NEAR (processor->getActiveSettings().calibrationGain, OrvaneK77RData::calibrationGainForDbu (22.0), 1.0e-12);
}

TEST (SavedState, BlocksThatAreNotOursChangeNoSetting)
{
    auto processor = OrvaneK77RAudioProcessor::create (audioUnit);
    processor->setParameter (ParameterIndex::mix, 0.75f);
    const auto before = processor->getActiveSettings();

    auto zeroLength = stateOf (defaultStateText);
    const juce::uint32 zero = 0;
    zeroLength.copyFrom (&zero, 4, 4);

    auto otherMagic = stateOf (defaultStateText);
    static_cast<char*> (otherMagic.getData())[0] = 'X';

    const juce::MemoryBlock blocks[] = {
        juce::MemoryBlock ("VC2!\x10\0\0\0", 8),
        zeroLength,
        otherMagic,
        stateOf ("<OTHERPLUGIN Mix=\"0.1\"/>"),
        stateOf ("not xml at all"),
        stateOf ("<TQRK77RSETTINGS Mix=\"0.1\""),
    };

    for (const auto& block : blocks)
    {
        restore (*processor, block);
        expectSameSettings (processor->getActiveSettings(), before);
    }

    processor->setStateInformation (nullptr, 0);
    processor->setStateInformation (nullptr, -5);
    expectSameSettings (processor->getActiveSettings(), before);
}

TEST (SavedState, RandomCorruptTruncatedAndOversizedBlocksNeverCrash)
{
    auto processor = makePrepared (vst3);
    juce::MemoryBlock good;
    processor->getStateInformation (good);

    std::mt19937 random (77);
    std::uniform_int_distribution<int> byte (0, 255);

    for (int round = 0; round < 3000; ++round)
    {
        juce::MemoryBlock block = good;
        auto* bytes = static_cast<juce::uint8*> (block.getData());

        switch (round % 5)
        {
            case 0: // flipped bytes
                for (int i = 0; i < 1 + round % 7; ++i)
                    bytes[(size_t) random() % block.getSize()] = (juce::uint8) byte (random);
                break;

            case 1: // truncated
                block.setSize ((size_t) random() % block.getSize());
                break;

            case 2: // random bytes behind a valid head, with any length field
            {
                const auto size = 8 + (size_t) random() % 600;
                block.setSize (size);
                bytes = static_cast<juce::uint8*> (block.getData());

                for (size_t i = 4; i < size; ++i)
                    bytes[i] = (juce::uint8) byte (random);
                break;
            }

            case 3: // deeply nested or oversized text
            {
                juce::String text;
                const auto depth = 1 + round % 20000;

                for (int i = 0; i < depth; ++i)
                    text << "<a>";

                block = stateOf (text);
                break;
            }

            default: // a valid state with a length field far beyond the data
            {
                const juce::uint32 huge = 0x7fffffff;
                block.copyFrom (&huge, 4, 4);
                break;
            }
        }

        processor->setStateInformation (block.getData(), (int) block.getSize());
    }

    process (*processor, sineBlock (2, 512, 440.0, 48000.0, 0.5f));
    SUCCEED();
}

TEST (SavedState, SettingsSurviveARoundTripWithBitIdenticalOutput)
{
    std::mt19937 random (1234);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (int round = 0; round < 12; ++round)
    {
        auto original = makePrepared (vst3);

        for (int i = 0; i < ParameterIndex::count; ++i)
            if (i != ParameterIndex::bypass)
                original->setParameter (i, unit (random));

        original->setActiveCalibrationGain (OrvaneK77RAudioProcessor::calibrationGainFor (16 + round % 9));
        original->setOversamplingFactor (round % 3 == 0 ? 2 : 1);

        juce::MemoryBlock state;
        original->getStateInformation (state);

        auto restored = OrvaneK77RAudioProcessor::create (vst3);
        restored->setBusesLayout (layoutFor (2, false));
        restore (*restored, state);
        restored->prepareToPlay (48000.0, 512);

        // The original, prepared again so that its models start at the setting like the restored one.
        original->prepareToPlay (48000.0, 512);

        expectSameSettings (restored->getActiveSettings(), original->getActiveSettings());
        EXPECT_EQ (restored->getOversamplingFactor(), original->getOversamplingFactor());

        juce::MemoryBlock again;
        restored->getStateInformation (again);
        EXPECT_EQ (again, state) << "round " << round;

        for (int b = 0; b < 8; ++b)
        {
            const auto input = sineBlock (2, 512, 220.0, 48000.0, 0.8f, b * 512);
            EXPECT_TRUE (identical (process (*restored, input), process (*original, input))) << "round " << round;
        }
    }
}
