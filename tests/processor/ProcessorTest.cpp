#include "ProcessorTestSupport.h"

#include <cmath>
#include <limits>

using namespace ProcessorTestSupport;

namespace
{
constexpr auto vst2 = juce::AudioProcessor::wrapperType_VST;
constexpr auto vst3 = juce::AudioProcessor::wrapperType_VST3;
constexpr auto audioUnit = juce::AudioProcessor::wrapperType_AudioUnit;

struct UserDefaultsFixture : testing::Test
{
    void SetUp() override { removeUserDefaults(); }
    void TearDown() override { removeUserDefaults(); }
};
} // namespace

TEST (Processor, HostQueriesAnswerTheirConstants)
{
    auto processor = OrvaneK77RAudioProcessor::create (audioUnit);

    EXPECT_EQ (processor->getName(), "Orvane K77R");
    EXPECT_FALSE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor->silenceInProducesSilenceOut());
    EXPECT_EQ (processor->getInputChannelName (0, 1), "1");
    EXPECT_EQ (processor->getOutputChannelName (1, 0), "2");
    EXPECT_TRUE (processor->isInputChannelStereoPair (3, 1));
    EXPECT_TRUE (processor->isOutputChannelStereoPair (0, 0));
    EXPECT_EQ (processor->getParameterShortName (4), "MeterMode");
    EXPECT_EQ (processor->getParameterShortName (13), juce::String());
    EXPECT_EQ (processor->getParameterShortName (-1), juce::String());
    EXPECT_EQ (processor->getNumPrograms(), 13);
    EXPECT_EQ (processor->getProgramName (3), "Drums Crush");
    EXPECT_EQ (processor->getProgramName (13), juce::String());
    EXPECT_EQ (processor->getProgramName (-1), juce::String());
}

TEST (Processor, SideChainSwitchStartsOffOnlyUnderVst2)
{
    for (const auto wrapper : { vst2, vst3, audioUnit, juce::AudioProcessor::wrapperType_AAX })
    {
        auto processor = OrvaneK77RAudioProcessor::create (wrapper);
        const auto expected = wrapper != vst2;

        EXPECT_EQ (processor->getSlotSettings (0).extSidechain, expected) << wrapper;
        EXPECT_EQ (processor->getSlotSettings (1).extSidechain, expected) << wrapper;

        processor->setParameter (ParameterIndex::extSidechain, expected ? 0.0f : 1.0f);
        processor->setCurrentProgram (7);
        EXPECT_EQ (processor->getActiveSettings().extSidechain, expected) << "a program sets the switch back";
    }
}

TEST (Processor, SideChainBusIsInactiveUntilTheHostActivatesIt)
{
    auto processor = OrvaneK77RAudioProcessor::create (vst3);
    processor->prepareToPlay (48000.0, 512);

    EXPECT_EQ (processor->getBusInputChannels (0), 2);
    EXPECT_EQ (processor->getBusInputChannels (1), 2) << "the side chain is counted with the main width";
    EXPECT_FALSE (processor->isInputBusActive (1));
    EXPECT_EQ (processor->getActiveInputChannels(), 2);
    EXPECT_EQ (processor->getTotalInputChannels(), 4);

    // The host activates the side chain: the flag follows at once, without a preparation.
    ASSERT_TRUE (processor->setBusesLayout (layoutFor (2, true)));
    EXPECT_TRUE (processor->isInputBusActive (1));
    EXPECT_EQ (processor->getActiveInputChannels(), 4);

    ASSERT_TRUE (processor->setBusesLayout (layoutFor (1, false)));
    EXPECT_EQ (processor->getBusInputChannels (1), 1);
    EXPECT_EQ (processor->getActiveInputChannels(), 1);
}

TEST (Processor, LayoutsMonoOrStereoWithASideChainOffOrAsWideAsTheInput)
{
    auto processor = OrvaneK77RAudioProcessor::create (vst3);
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto off = juce::AudioChannelSet::disabled();
    const auto surround = juce::AudioChannelSet::create5point1();

    struct Case
    {
        juce::AudioChannelSet in, side, out;
        bool supported;
    };
    const Case cases[] = {
        { stereo, off, stereo, true },
        { mono, off, mono, true },
        { stereo, stereo, stereo, true },
        { mono, mono, mono, true },
        { stereo, mono, stereo, false },
        { mono, stereo, mono, false },
        { mono, off, stereo, false },
        { stereo, off, mono, false },
        { surround, off, surround, false },
        // Intermediate states while a host activates buses one at a time.
        { off, off, off, true },
        { stereo, off, off, true },
        { off, off, stereo, true },
        { off, stereo, off, true },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.inputBuses.add (c.side);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor->checkBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " / " << c.side.getDescription() << " / " << c.out.getDescription();
    }
}

TEST (Processor, UnderVst2TheSideChainFollowsTheMainInputWidth)
{
    auto processor = OrvaneK77RAudioProcessor::create (vst2);
    EXPECT_TRUE (processor->getBus (true, 1)->isEnabled()) << "VST 2 pins always count as connected";

    auto layout = processor->getBusesLayout();
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();

    ASSERT_TRUE (processor->setBusesLayout (layout));
    EXPECT_EQ (processor->getChannelCountOfBus (true, 1), 1);
}

TEST (Processor, PreparationSnapsRampsAndRebuildsDetectorsForTheLastLayout)
{
    auto processor = makePrepared (audioUnit, 1, false, 44100.0, 512);
    processor->prepareToPlay (44100.0, 512);
    ASSERT_TRUE (processor->setBusesLayout (layoutFor (2, false)));
    processor->prepareToPlay (48000.0, 512);

    // Bypass from in circuit: a crossfade of a tenth of a second at the last rate, completed by
    // the next preparation.
    processor->setParameter (ParameterIndex::bypass, 1.0f);
    auto block = process (*processor, sineBlock (2, 4799, 1000.0, 48000.0, 0.1f));
    processor->prepareToPlay (48000.0, 512);

    const auto input = sineBlock (2, 64, 1000.0, 48000.0, 0.1f);
    EXPECT_TRUE (identical (process (*processor, input), input)) << "fully bypassed right after preparation";
}

TEST (Processor, ReleasingResourcesStopsProcessingOnlyOutsideVst3)
{
    for (const auto wrapper : { vst3, audioUnit })
    {
        auto processor = makePrepared (wrapper);
        processor->releaseResources();

        const auto input = sineBlock (2, 256, 440.0, 48000.0, 0.5f);
        const auto output = process (*processor, input);

        // Outside VST 3 the released models hold no state: blocks pass untouched until the host
        // prepares again; under VST 3 releasing changes nothing.
        EXPECT_EQ (identical (output, input), wrapper != vst3) << wrapper;

        processor->prepareToPlay (48000.0, 256);
        EXPECT_FALSE (identical (process (*processor, input), input)) << wrapper;
    }
}

TEST_F (UserDefaultsFixture, CalibrationDefaultsInAndOutOfRange)
{
    struct Case
    {
        const char* stored;
        double expectedDbu;
    };
    const Case cases[] = { { "16", 16.0 }, { "24", 24.0 }, { "24.5", 22.0 }, { "15.5", 22.0 }, { "abc", 22.0 }, { "", 22.0 }, { "18.0", 18.0 } };

    for (const auto& c : cases)
    {
        writeUserDefaults (c.stored, {});
        auto processor = OrvaneK77RAudioProcessor::create (audioUnit);

        EXPECT_NEAR (processor->getSlotSettings (0).calibrationGain, OrvaneK77RData::calibrationGainForDbu (c.expectedDbu), 1.0e-12)
            << "stored " << c.stored;
        EXPECT_EQ (processor->getSlotSettings (1).calibrationGain, 14.5075) << "slot B always starts at 22 dBu";
    }
}

TEST_F (UserDefaultsFixture, OversamplingDefaultsInAndOutOfRange)
{
    struct Case
    {
        const char* stored;
        int factor;
        int latency;
    };
    const Case cases[] = { { "16", 16, 52 }, { "3", 3, 52 }, { "1", 1, 0 }, { "0", 1, 0 }, { "17", 1, 0 }, { "-2", 1, 0 }, { "", 1, 0 } };

    for (const auto& c : cases)
    {
        writeUserDefaults ({}, c.stored);
        auto processor = OrvaneK77RAudioProcessor::create (audioUnit);

        EXPECT_EQ (processor->getOversamplingFactor(), c.factor) << "stored " << c.stored;
        EXPECT_EQ (processor->getLatencySamples(), c.latency) << "stored " << c.stored;
    }
}

TEST_F (UserDefaultsFixture, StoredDefaultsLandInTheUsersConfigFolder)
{
    UserSettings settings;
    settings.storeCalibration (18.0);
    settings.storeOversampling (4);

    const auto file = settingsFile();
    EXPECT_EQ (file.getFullPathName(),
               juce::File ("~/.config/Corvessa/Orvane K77R.settings").getFullPathName());
    EXPECT_TRUE (file.existsAsFile());

    UserSettings reread;
    EXPECT_EQ (reread.readCalibration(), 18.0);
    EXPECT_EQ (reread.readOversampling(), 4);
}

TEST_F (UserDefaultsFixture, SettingsFileHonoursXdgConfigHome)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("orvane-xdg-test");
    setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    const auto file = settingsFile();
    unsetenv ("XDG_CONFIG_HOME");

    EXPECT_EQ (file.getFullPathName(), folder.getChildFile ("Corvessa/Orvane K77R.settings").getFullPathName());
}

//==============================================================================
TEST (EditorOperations, SlotSwitchTellsListenersAndSendsEveryParameterValue)
{
    auto processor = makePrepared (audioUnit);
    processor->setParameter (ParameterIndex::mix, 0.3f);
    processor->copyActiveSlotToOther();
    processor->setParameter (ParameterIndex::mix, 0.9f);

    ChangeCounter counter;
    processor->addListener (&counter);
    processor->selectSlot (1);
    processor->removeListener (&counter);

    EXPECT_EQ (counter.changes, 1);
    EXPECT_EQ (counter.parameterChanges, 13) << "hosts re-read nothing on a bare change";
    EXPECT_FLOAT_EQ (processor->getParameters()[ParameterIndex::mix]->getValue(), 0.3f) << "B holds the copy";
    EXPECT_EQ (processor->getSlotSettings (1).calibrationGain, 14.5075) << "B keeps its own calibration";
}

TEST (EditorOperations, OversamplingChangeSetsLatencyAndTellsListeners)
{
    auto processor = makePrepared (audioUnit);
    ChangeCounter counter;
    processor->addListener (&counter);

    struct Step
    {
        int factor;
        int latency;
        int changes;
    };

    for (const auto step : { Step { 4, 52, 2 }, Step { 8, 52, 1 }, Step { 8, 52, 0 }, Step { 1, 0, 2 } })
    {
        counter.changes = 0;
        processor->setOversamplingFactor (step.factor);
        EXPECT_EQ (processor->getOversamplingFactor(), step.factor);
        EXPECT_EQ (processor->getLatencySamples(), step.latency);
        EXPECT_EQ (counter.changes, step.changes) << "to factor " << step.factor;
    }

    processor->removeListener (&counter);
}

TEST (EditorOperations, CalibrationMenuGainsMatchTheirTable)
{
    const double gains[] = { 7.270973529669125, 8.158166481029843, 9.153613344983192, 10.270523096615866, 11.523716449737549, 12.929822518748637, 14.507499476885066, 16.277682138841126, 18.2638597530412 };

    for (int i = 0; i < 9; ++i)
        EXPECT_DOUBLE_EQ (OrvaneK77RAudioProcessor::calibrationGainFor (16 + i), gains[i]) << 16 + i << " dBu";

    auto processor = makePrepared (audioUnit);
    const auto before = processor->getActiveSettings().calibrationGain;
    processor->setActiveCalibrationGain (0.0);
    processor->setActiveCalibrationGain (std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (processor->getActiveSettings().calibrationGain, before) << "a gain of 0 or NaN is refused";
}

//==============================================================================
TEST (BlockChain, BypassCrossfadeLastsATenthOfASecondAndEndsInTheNinthBlock)
{
    auto processor = makePrepared (audioUnit, 2, false, 44100.0, 512);
    processor->setParameter (ParameterIndex::bypass, 1.0f);

    juce::int64 position = 0;

    for (int blockIndex = 0; blockIndex < 10; ++blockIndex, position += 512)
    {
        const auto input = sineBlock (2, 512, 440.0, 44100.0, 0.25f, position);
        const auto output = process (*processor, input);

        if (blockIndex == 8)
        {
            // 8 x 512 = 4096 samples done, 314 left: from sample 314 on the block is the input
            // times the ramp's final value (1 within rounding) plus the processed share times ~0.
            for (int i = 314; i < 512; ++i)
                EXPECT_NEAR (output.getSample (0, i), input.getSample (0, i), 1.0e-5) << "sample " << i;
        }

        if (blockIndex == 9)
            EXPECT_TRUE (identical (output, input)) << "the tenth block takes the fully bypassed branch";
        else
            EXPECT_FALSE (identical (output, input)) << "block " << blockIndex << " still crossfades";
    }
}

TEST (BlockChain, CrossfadeLengthFollowsTheRateOfPreparation)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        auto processor = makePrepared (audioUnit, 2, false, rate, 1024);
        processor->setParameter (ParameterIndex::bypass, 1.0f);

        const auto expectedLength = (int) std::floor (0.1 * rate);
        const auto input = sineBlock (2, expectedLength - 1, 440.0, rate, 0.25f);
        EXPECT_FALSE (identical (process (*processor, input), input)) << rate;

        const auto last = sineBlock (2, 1, 440.0, rate, 0.25f);
        process (*processor, last);

        const auto after = sineBlock (2, 16, 440.0, rate, 0.25f);
        EXPECT_TRUE (identical (process (*processor, after), after)) << "crossfade of " << expectedLength << " samples at " << rate;
    }
}

TEST (BlockChain, InMeterSettlesAtTheDetectorFloorOnSilence)
{
    auto processor = makePrepared (audioUnit, 2, false, 48000.0, 512);
    processor->setParameter (ParameterIndex::meter, 0.0f);

    for (int i = 0; i < 400; ++i)
        process (*processor, silence (2, 512));

    EXPECT_NEAR (processor->getMeterLevel(), std::sqrt (1.0e-5) * OrvaneK77RAudioProcessor::cMeterCoef, 2.0e-6);
    EXPECT_NEAR (processor->getMeterLevel(), 0.0038822, 1.0e-6);
}

TEST (BlockChain, HostBypassPublishesTheHoldWithoutTheMeterScale)
{
    auto processor = makePrepared (audioUnit, 2, false, 48000.0, 512);
    processor->setParameter (ParameterIndex::meter, 0.0f);

    for (int i = 0; i < 20; ++i)
        process (*processor, sineBlock (2, 512, 440.0, 48000.0, 0.5f, i * 512));

    const auto scaled = processor->getMeterLevel();
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    processor->processBlockBypassed (empty, midi);

    EXPECT_NEAR (processor->getMeterLevel() * OrvaneK77RAudioProcessor::cMeterCoef, scaled, 1.0e-12);

    processor->processBlock (empty, midi);
    EXPECT_NEAR (processor->getMeterLevel(), scaled, 1.0e-12) << "a block of 0 samples publishes the hold times the scale";
}

TEST (BlockChain, ZeroLengthBlockLeavesAudioRampAndModelsAsTheyAre)
{
    auto withEmptyBlocks = makePrepared (audioUnit, 2, false, 44100.0, 512);
    auto without = makePrepared (audioUnit, 2, false, 44100.0, 512);

    for (auto* processor : { withEmptyBlocks.get(), without.get() })
        processor->setParameter (ParameterIndex::bypass, 1.0f);

    for (int b = 0; b < 12; ++b)
    {
        juce::AudioBuffer<float> empty (2, 0);
        process (*withEmptyBlocks, empty);

        const auto input = sineBlock (2, 512, 440.0, 44100.0, 0.25f, b * 512);
        EXPECT_TRUE (identical (process (*withEmptyBlocks, input), process (*without, input))) << "block " << b;
    }
}

TEST (BlockChain, OutputIsClippedAtTwentyFourBeforeTheInverseCalibration)
{
    auto processor = makePrepared (audioUnit, 2, false, 48000.0, 512);
    processor->setParameter (ParameterIndex::compress, 0.0f);
    processor->setParameter (ParameterIndex::limit, 0.0f);
    processor->setParameter (ParameterIndex::hpf, 0.0f);

    const auto limit = 24.0f / (float) 14.5075;
    float peak = 0.0f;

    for (int i = 0; i < 40; ++i)
    {
        const auto output = process (*processor, sineBlock (2, 512, 1000.0, 48000.0, 3.0f, i * 512));
        peak = juce::jmax (peak, output.getMagnitude (0, 512));
    }

    EXPECT_LE (peak, limit * 1.000001f);
    EXPECT_GE (peak, limit * 0.999999f);
}

TEST (BlockChain, SurplusOutputChannelsAreClearedByProcessBlockOnly)
{
    // One main input channel with two output channels.
    auto processor = OrvaneK77RAudioProcessor::create (audioUnit);
    processor->setPlayConfigDetails ({ 1, 1 }, { 2 }, 48000.0, 512);
    processor->setInputBusActive (0, true);
    processor->prepareToPlay (48000.0, 512);
    processor->setPlayConfigDetails ({ 1, 1 }, { 2 }, 48000.0, 512);

    auto buffer = sineBlock (2, 256, 440.0, 48000.0, 0.5f);
    juce::MidiBuffer midi;
    processor->processBlockBypassed (buffer, midi);
    EXPECT_GT (buffer.getMagnitude (1, 0, 256), 0.0f) << "the host-bypass variant leaves every channel alone";

    processor->processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (1, 0, 256), 0.0f);
    EXPECT_GT (buffer.getMagnitude (0, 0, 256), 0.0f);
}

TEST (BlockChain, MeterModesHoldOnlyInTheirOwnMode)
{
    auto processor = makePrepared (audioUnit, 2, false, 48000.0, 512);
    processor->setParameter (ParameterIndex::meter, 0.0f);

    for (int i = 0; i < 10; ++i)
        process (*processor, sineBlock (2, 512, 440.0, 48000.0, 0.5f, i * 512));

    processor->setParameter (ParameterIndex::meter, 1.0f);
    process (*processor, sineBlock (2, 1, 440.0, 48000.0, 0.0f));
    const auto outAfterOneSample = processor->getMeterLevel();

    // The output hold starts from 0: after one sample it is the output detectors' mean.
    EXPECT_LT (outAfterOneSample, 0.01);

    processor->setParameter (ParameterIndex::meter, 0.5f);
    process (*processor, silence (2, 512));
    EXPECT_GT (processor->getMeterLevel(), 0.0) << "Control publishes the gain ratio";
}

TEST (BlockChain, NoiseFloorIsReproducibleAndPrivateToEachInstance)
{
    auto first = makePrepared (audioUnit, 2, false, 48000.0, 512);
    auto second = makePrepared (audioUnit, 2, false, 48000.0, 512);

    // A third instance drawing noise in between must not change the second's sequence.
    auto third = makePrepared (audioUnit, 2, false, 48000.0, 512);

    for (int i = 0; i < 5; ++i)
    {
        const auto a = process (*first, silence (2, 512));
        process (*third, silence (2, 512));
        const auto b = process (*second, silence (2, 512));
        EXPECT_TRUE (identical (a, b)) << "block " << i;
    }
}

TEST (BlockChain, LongSilenceAfterALoudSignalLeavesNoSubnormalOutput)
{
    auto processor = makePrepared (audioUnit, 2, false, 48000.0, 512);

    for (int i = 0; i < 20; ++i)
        process (*processor, sineBlock (2, 512, 100.0, 48000.0, 1.0f, i * 512));

    for (int i = 0; i < 400; ++i)
    {
        const auto output = process (*processor, silence (2, 512));

        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 512; ++s)
                ASSERT_NE (std::fpclassify (output.getSample (c, s)), FP_SUBNORMAL);
    }
}

TEST (BlockChain, BlocksLongerThanPreparedAndOddSizesAreProcessed)
{
    auto processor = makePrepared (audioUnit, 2, true, 48000.0, 64);
    processor->setInputBusActive (1, true);
    processor->setOversamplingFactor (4);

    for (const auto size : { 1, 7, 64, 1000, 4096, 3 })
    {
        auto buffer = sineBlock (4, size, 440.0, 48000.0, 0.5f);
        process (*processor, buffer);
    }

    SUCCEED();
}
