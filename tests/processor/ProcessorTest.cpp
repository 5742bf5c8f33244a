#include "ProcessorTestSupport.h"

#include <cmath>
#include <limits>

using namespace ProcessorTestSupport;

namespace
{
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
    ASSERT_TRUE (processor->setBusesLayout (OrvaneK77RAudioProcessor::layoutFor (2, true)));
    EXPECT_TRUE (processor->isInputBusActive (1));
    EXPECT_EQ (processor->getActiveInputChannels(), 4);

    ASSERT_TRUE (processor->setBusesLayout (OrvaneK77RAudioProcessor::layoutFor (1, false)));
    EXPECT_EQ (processor->getBusInputChannels (1), 1);
    EXPECT_EQ (processor->getActiveInputChannels(), 1);
}

TEST (Processor, LayoutsMonoOrStereoAnyCombinationUnderVst3ElsewhereMatchingWidths)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto off = juce::AudioChannelSet::disabled();
    const auto surround = juce::AudioChannelSet::create5point1();

    struct Case
    {
        juce::AudioChannelSet in, side, out;
        bool underVst3, elsewhere;
    };
    const Case cases[] = {
        { stereo, off, stereo, true, true },
        { mono, off, mono, true, true },
        { stereo, stereo, stereo, true, true },
        { mono, mono, mono, true, true },
        { stereo, mono, stereo, true, false },
        { mono, stereo, mono, true, false },
        { mono, off, stereo, true, false },
        { stereo, off, mono, true, false },
        { mono, stereo, stereo, true, false },
        { surround, off, surround, false, false },
        { stereo, surround, stereo, false, false },
        { stereo, off, surround, false, false },
        // Intermediate states while a host activates buses one at a time.
        { off, off, off, true, true },
        { stereo, off, off, true, true },
        { off, off, stereo, true, true },
        { off, stereo, off, true, true },
    };

    for (const auto wrapper : { vst3, audioUnit, juce::AudioProcessor::wrapperType_Undefined })
    {
        auto processor = OrvaneK77RAudioProcessor::create (wrapper);

        for (const auto& c : cases)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (c.in);
            layout.inputBuses.add (c.side);
            layout.outputBuses.add (c.out);
            EXPECT_EQ (processor->checkBusesLayoutSupported (layout), wrapper == vst3 ? c.underVst3 : c.elsewhere)
                << wrapper << ": " << c.in.getDescription() << " / " << c.side.getDescription() << " / " << c.out.getDescription();
        }
    }
}

TEST (Processor, UnderVst3ASideChainIsCountedWithTheMainWidthOrItsOwnWhenNarrower)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    struct Case
    {
        juce::AudioChannelSet in, side, out;
        int mainCount, sideChainCount, outputCount;
    };
    const Case cases[] = {
        { stereo, stereo, stereo, 2, 2, 2 },
        { mono, mono, mono, 1, 1, 1 },
        { mono, stereo, mono, 1, 1, 1 }, // the first side-chain channel only
        { stereo, mono, stereo, 2, 1, 2 }, // never more side-chain channels than the host gives
        { mono, mono, stereo, 1, 1, 2 },
        { stereo, stereo, mono, 2, 2, 1 },
    };

    for (const auto& c : cases)
    {
        auto processor = OrvaneK77RAudioProcessor::create (vst3);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.inputBuses.add (c.side);
        layout.outputBuses.add (c.out);
        ASSERT_TRUE (processor->setBusesLayout (layout));
        processor->prepareToPlay (48000.0, 256);

        EXPECT_EQ (processor->getBusInputChannels (0), c.mainCount);
        EXPECT_EQ (processor->getBusInputChannels (1), c.sideChainCount);
        EXPECT_EQ (processor->getBusOutputChannels (0), c.outputCount);
        EXPECT_EQ (processor->getActiveInputChannels(), c.mainCount + c.sideChainCount);
        EXPECT_LE (processor->getActiveInputChannels(), processor->getTotalNumInputChannels())
            << "the framework's block carries every channel the layout promises";
    }
}

TEST (Processor, UnderVst3AMonoInputToAStereoOutputProcessesTheInputAndClearsTheSecondOutput)
{
    auto processor = OrvaneK77RAudioProcessor::create (vst3);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.inputBuses.add (juce::AudioChannelSet::disabled());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (processor->setBusesLayout (layout));
    processor->prepareToPlay (48000.0, 512);

    auto input = sineBlock (2, 512, 1000.0, 48000.0, 0.5f);
    auto block = process (*processor, input);

    EXPECT_GT (block.getMagnitude (0, 0, 512), 0.1f) << "the mono channel is processed";
    EXPECT_EQ (block.getMagnitude (1, 0, 512), 0.0f) << "the output beyond the main input is cleared";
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

TEST (Processor, PreparationKeepsAStatedLayoutWhileTheFrameworksBusesAreNotMirrored)
{
    // An adapter that states the layout itself: a mono input with a stereo side chain stays as
    // stated through preparation and a change of the framework's buses; the rate and block size
    // of the preparation are stored all the same.
    auto processor = OrvaneK77RAudioProcessor::create (audioUnit);
    processor->setMirrorsFrameworkBuses (false);
    processor->setPlayConfigDetails ({ 1, 2 }, { 1 }, 48000.0, 512);
    processor->setInputBusActive (0, true);
    processor->setInputBusActive (1, true);

    processor->prepareToPlay (44100.0, 256);
    ASSERT_TRUE (processor->setBusesLayout (OrvaneK77RAudioProcessor::layoutFor (2, false)));

    EXPECT_EQ (processor->getBusInputChannels (0), 1);
    EXPECT_EQ (processor->getBusInputChannels (1), 2);
    EXPECT_EQ (processor->getBusOutputChannels (0), 1);
    EXPECT_EQ (processor->getActiveInputChannels(), 3);
    EXPECT_EQ (processor->getSampleRate(), 44100.0);
    EXPECT_EQ (processor->getBlockSize(), 256);

    // Mirrored again, preparation takes the framework's buses.
    processor->setMirrorsFrameworkBuses (true);
    processor->prepareToPlay (44100.0, 256);
    EXPECT_EQ (processor->getBusInputChannels (0), 2);
    EXPECT_FALSE (processor->isInputBusActive (1));
}

TEST (Processor, PreparationSnapsRampsAndRebuildsDetectorsForTheLastLayout)
{
    auto processor = makePrepared (audioUnit, 1, false, 44100.0, 512);
    processor->prepareToPlay (44100.0, 512);
    ASSERT_TRUE (processor->setBusesLayout (OrvaneK77RAudioProcessor::layoutFor (2, false)));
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
    // Two processors run the same session; one of them is released half-way (and gets blocks
    // before the host prepares it again, which hosts should not send), the other is not.
    for (const auto wrapper : { vst3, audioUnit })
    {
        auto released = makePrepared (wrapper);
        auto reference = makePrepared (wrapper);
        released->setCurrentProgram (3);
        reference->setCurrentProgram (3);

        for (int b = 0; b < 8; ++b)
        {
            const auto input = sineBlock (2, 256, 440.0, 48000.0, 0.5f, b * 256);
            ASSERT_TRUE (identical (process (*released, input), process (*reference, input)));
        }

        released->releaseResources();

        if (wrapper == vst3)
        {
            // Under VST 3 releasing changes nothing: the limiter side chain's equaliser keeps its
            // per-channel state and the channel carries on exactly as if never released.
            for (int b = 8; b < 16; ++b)
            {
                const auto input = sineBlock (2, 256, 440.0, 48000.0, 0.5f, b * 256);
                EXPECT_TRUE (identical (process (*released, input), process (*reference, input))) << "block " << b;
            }

            continue;
        }

        // Outside VST 3 the equaliser has no per-channel state until the next preparation: blocks
        // pass untouched, under the host's bypass the meters still move, and nothing is drawn
        // from the noise floor.
        for (int b = 8; b < 12; ++b)
        {
            const auto input = sineBlock (2, 256, 440.0, 48000.0, 0.5f, b * 256);
            EXPECT_TRUE (identical (process (*released, input), input)) << "block " << b;
            EXPECT_TRUE (identical (processBypassed (*released, input), input));
        }

        // Prepared again, it runs as the reference does after a preparation of its own.
        released->prepareToPlay (48000.0, 256);
        reference->prepareToPlay (48000.0, 256);

        for (int b = 12; b < 20; ++b)
        {
            const auto input = sineBlock (2, 256, 440.0, 48000.0, 0.5f, b * 256);
            const auto output = process (*released, input);
            EXPECT_FALSE (identical (output, input));
            EXPECT_TRUE (identical (output, process (*reference, input))) << "block " << b;
        }
    }
}

TEST (Processor, BlockForALayoutNotPreparedPassesUntouchedInsteadOfReadingPastItsChannels)
{
    // Prepared for stereo, then the host narrows the layout to mono and sends a one-channel block
    // without preparing again: the compressor, prepared for two channels, must not read a second
    // channel that the block does not have.
    auto narrowed = makePrepared (audioUnit, 2, false, 48000.0, 512);
    ASSERT_TRUE (narrowed->setBusesLayout (OrvaneK77RAudioProcessor::layoutFor (1, false)));

    const auto mono = sineBlock (1, 512, 440.0, 48000.0, 0.5f);
    EXPECT_TRUE (identical (process (*narrowed, mono), mono));

    // The other way round: prepared for mono, sent a stereo block.
    auto widened = makePrepared (audioUnit, 1, false, 48000.0, 512);
    ASSERT_TRUE (widened->setBusesLayout (OrvaneK77RAudioProcessor::layoutFor (2, false)));

    const auto stereo = sineBlock (2, 512, 440.0, 48000.0, 0.5f);
    EXPECT_TRUE (identical (process (*widened, stereo), stereo));

    // A block before any preparation.
    auto unprepared = OrvaneK77RAudioProcessor::create (audioUnit);
    EXPECT_TRUE (identical (process (*unprepared, stereo), stereo));

    // Preparing for the new layout brings the channel back.
    narrowed->prepareToPlay (48000.0, 512);
    EXPECT_FALSE (identical (process (*narrowed, mono), mono));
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
        EXPECT_DOUBLE_EQ (OrvaneK77RData::calibrationGainForDbu (16 + i), gains[i]) << 16 + i << " dBu";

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

TEST (BlockChain, InAndOutMetersSettleAtTheDetectorFloorOnSilence)
{
    // The noise floor (at most 4e-5) and what the models make of it stay below the detectors'
    // floor, before and after the circuit, at the host rate and oversampled.
    struct Case
    {
        float meterMode;
        int factor;
    };

    for (const auto c : { Case { 0.0f, 1 }, Case { 1.0f, 1 }, Case { 0.0f, 4 }, Case { 1.0f, 4 } })
    {
        auto processor = makePrepared (audioUnit, 2, false, 48000.0, 512);
        processor->setParameter (ParameterIndex::meter, c.meterMode);
        processor->setOversamplingFactor (c.factor);

        for (int i = 0; i < 400; ++i)
            process (*processor, silence (2, 512));

        const auto what = juce::String (c.meterMode == 0.0f ? "In" : "Out") + " at factor " + juce::String (c.factor);
        EXPECT_NEAR (processor->getMeterLevel(), std::sqrt (1.0e-5) * OrvaneK77RAudioProcessor::cMeterCoef, 2.0e-6) << what;
        EXPECT_NEAR (processor->getMeterLevel(), 0.0038822, 1.0e-6) << what;
    }
}

TEST (BlockChain, NonFiniteOrHugeSamplesNeverLeaveTheChannelBroken)
{
    // One bad sample from the host, on a main or a side-chain channel. Without a guard a NaN or
    // an infinity stays in the models' filter states for good: the output sits at the clip level
    // and the meter is dead until the next preparation. With it, one second later the channel
    // sounds as if the sample had never come, and meters so too after a NaN or an infinity (a
    // huge finite sample is a real, if absurd, peak that the meter's hold shows and lets decay).
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();

    struct Case
    {
        float bad;
        int channel; // 0 main, 2 side chain
        int factor;
        float meterMode;
    };
    const Case cases[] = {
        { nan, 0, 1, 0.0f },
        { infinity, 0, 1, 1.0f },
        { -infinity, 0, 4, 0.5f },
        { 3.0e38f, 0, 1, 1.0f },
        { 1.0e37f, 0, 4, 0.0f },
        { nan, 2, 1, 0.5f },
        { infinity, 2, 4, 1.0f },
        { -3.0e38f, 2, 1, 0.5f },
    };

    for (const auto& c : cases)
    {
        const auto what = "sample " + juce::String (c.bad) + " on channel " + juce::String (c.channel) + " at factor " + juce::String (c.factor);
        auto hit = makePrepared (vst3, 2, true, 48000.0, 512);
        auto clean = makePrepared (vst3, 2, true, 48000.0, 512);

        for (auto* processor : { hit.get(), clean.get() })
        {
            // "Drums Crush": both detectors and the side-chain high-pass in use.
            processor->setCurrentProgram (3);
            processor->setParameter (ParameterIndex::meter, c.meterMode);
            processor->setOversamplingFactor (c.factor);
        }

        for (int b = 0; b < 100; ++b)
        {
            auto input = sineBlock (4, 512, 440.0, 48000.0, 0.3f, b * 512);
            const auto cleanOutput = process (*clean, input);

            if (b == 10)
                input.setSample (c.channel, 100, c.bad);

            const auto output = process (*hit, input);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    ASSERT_TRUE (std::isfinite (output.getSample (ch, i))) << what << ", block " << b;

            if (b == 99)
            {
                for (int ch = 0; ch < 2; ++ch)
                    EXPECT_NEAR (output.getRMSLevel (ch, 0, 512), cleanOutput.getRMSLevel (ch, 0, 512), 1.0e-3 * cleanOutput.getRMSLevel (ch, 0, 512))
                        << what << ", channel " << ch;
            }
        }

        ASSERT_TRUE (std::isfinite (hit->getMeterLevel())) << what;

        if (! std::isfinite (c.bad))
        {
            EXPECT_NEAR (hit->getMeterLevel(), clean->getMeterLevel(), 1.0e-3 * clean->getMeterLevel()) << what;
        }
    }
}

TEST (BlockChain, HostBypassPublishesTheHoldWithoutTheMeterScale)
{
    auto processor = makePrepared (audioUnit, 2, false, 48000.0, 512);
    processor->setParameter (ParameterIndex::meter, 0.0f);

    for (int i = 0; i < 20; ++i)
        process (*processor, sineBlock (2, 512, 440.0, 48000.0, 0.5f, i * 512));

    const auto scaled = processor->getMeterLevel();
    processBypassed (*processor, silence (2, 0));

    EXPECT_NEAR (processor->getMeterLevel() * OrvaneK77RAudioProcessor::cMeterCoef, scaled, 1.0e-12);

    process (*processor, silence (2, 0));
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
    // Detectors off, so nothing holds the level down: a sine of 3 x 14.5 at the model's input
    // comes out of the circuit near 45 and is clipped to 24, then scaled back by the calibration.
    struct Case
    {
        double dbu;
        float amplitude;
    };

    for (const auto c : { Case { 22.0, 3.0f }, Case { 16.0, 5.0f }, Case { 24.0, 1000.0f } })
    {
        auto processor = makePrepared (audioUnit, 2, false, 48000.0, 512);
        processor->setParameter (ParameterIndex::compress, 0.0f);
        processor->setParameter (ParameterIndex::limit, 0.0f);
        processor->setParameter (ParameterIndex::hpf, 0.0f);
        processor->setActiveCalibrationGain (OrvaneK77RData::calibrationGainForDbu (c.dbu));

        const auto calibration = (float) processor->getActiveSettings().calibrationGain;
        const auto limit = CircuitModelSet::clipLevel * (1.0f / calibration);
        float peak = 0.0f;
        int samplesAtTheLimit = 0;

        for (int i = 0; i < 40; ++i)
        {
            const auto output = process (*processor, sineBlock (2, 512, 1000.0, 48000.0, c.amplitude, i * 512));
            peak = juce::jmax (peak, output.getMagnitude (0, 512));

            for (int s = 0; s < 512; ++s)
                samplesAtTheLimit += std::abs (output.getSample (0, s)) == limit ? 1 : 0;
        }

        EXPECT_EQ (peak, limit) << c.dbu << " dBu: 24 / calibration gain, exactly";
        EXPECT_GT (samplesAtTheLimit, 1000) << c.dbu << " dBu: the tops are flat";
    }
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
    // Blocks of odd sizes and blocks far longer than the prepared 64 samples, against the same
    // samples sent in one block to an instance prepared for that length. With one main channel
    // the noise floor draws the same numbers for every sample however the blocks fall: at the
    // host rate the output matches bit for bit, oversampled to within rounding. With two, the
    // generator serves the channels block by block, so each sample gets other noise (up to twice
    // its amplitude apart at the model's level, which the calibration scales down again, through a
    // chain gain of at most about 4).
    struct Case
    {
        int channels;
        int factor;
        float tolerance;
    };

    const auto noiseDifference = 8.0f * NoiseFloorGenerator::amplitude / (float) OrvaneK77RData::calibrationGainForDbu (SettingRanges::lowestCalibrationDbu);
    const Case cases[] = { { 1, 1, 0.0f }, { 1, 4, 1.0e-9f }, { 2, 4, noiseDifference } };
    const int sizes[] = { 1, 7, 64, 1000, 4096, 3 };
    constexpr int total = 1 + 7 + 64 + 1000 + 4096 + 3;

    for (const auto& test : cases)
    {
        SCOPED_TRACE (testing::Message() << test.channels << " channel(s), factor " << test.factor);
        const auto width = 2 * test.channels; // the main channels, then the side chain

        auto split = makePrepared (audioUnit, test.channels, true, 48000.0, 64);
        auto whole = makePrepared (audioUnit, test.channels, true, 48000.0, total);
        split->setOversamplingFactor (test.factor);
        whole->setOversamplingFactor (test.factor);

        const auto input = sineBlock (width, total, 440.0, 48000.0, 0.5f);
        const auto expected = process (*whole, input);
        juce::AudioBuffer<float> output (width, total);
        int start = 0;

        for (const auto size : sizes)
        {
            juce::AudioBuffer<float> block (width, size);

            for (int c = 0; c < width; ++c)
                block.copyFrom (c, 0, input, c, start, size);

            const auto processed = process (*split, block);

            for (int c = 0; c < width; ++c)
                output.copyFrom (c, start, processed, c, 0, size);

            start += size;
        }

        float largestDifference = 0.0f;
        float peak = 0.0f;

        for (int c = 0; c < test.channels; ++c)
        {
            for (int i = 0; i < total; ++i)
            {
                ASSERT_TRUE (std::isfinite (output.getSample (c, i))) << "channel " << c << ", sample " << i;
                largestDifference = juce::jmax (largestDifference, std::abs (output.getSample (c, i) - expected.getSample (c, i)));
                peak = juce::jmax (peak, std::abs (output.getSample (c, i)));
            }
        }

        EXPECT_GT (peak, 0.1f) << "the signal passes";
        EXPECT_LE (largestDifference, test.tolerance);
    }
}
