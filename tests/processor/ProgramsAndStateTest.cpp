/*
 * Tests for the processor's factory programs and its saved state. Program tests select programs
 * with setCurrentProgram and check the active slot's settings, the host messages caught by a
 * ChangeCounter, clamping of program numbers, and a half-second window after a restore during
 * which a selection changes only the number, timed by a fake millisecond clock. State tests build
 * blocks with stateOf, compare the default state byte for byte, and restore edited, foreign and
 * randomly corrupted blocks, checking that every setting, the oversampling factor, the latency and
 * each parameter value stays in range. Round-trip tests save a state, restore it into a new
 * instance and compare the two outputs sample by sample.
 */
#include "ProcessorTestSupport.h"

#include <cmath>
#include <iterator>
#include <random>

using namespace ProcessorTestSupport;

namespace
{
// Shared by every test that installs fakeClock and never reset between tests, so each test sets it
// to an absolute value before a restore, then advances it to place a selection at a chosen delay.
juce::uint32 fakeNow = 100000;
// Given to setMillisecondClock. Time moves only when a test changes fakeNow.
juce::uint32 fakeClock() { return fakeNow; }

/** The state block of an XML text, in the framework's binary form. */
juce::MemoryBlock stateOf (const juce::String& xml)
{
    // Layout: a 4-byte magic int, a 4-byte little-endian count of the text's UTF-8 bytes, the
    // text, then one zero byte. The block is therefore count + 9 bytes long, which
    // DefaultSettingIsWrittenByteForByte checks.
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) xml.getNumBytesAsUTF8());
    out << xml;
    out.writeByte (0);
    return block;
}

// The exact state a processor writes when no settings file exists. Parameter attributes hold
// normalised float values printed in full; GainMakeUp's digits are the float nearest 0.1 shown as
// a double. Tests edit it with replace, which relies on each searched substring appearing once.
const juce::String defaultStateText =
    "<TQRK77RSETTINGS Version=\"1.2.0\" Mix=\"1\" HPF=\"0\" Limit=\"0\" Compress=\"1\" MeterMode=\"0.5\" "
    "GainMakeUp=\"0.10000000149011611938\" CompRatio=\"0.5\" CompThreshold=\"0.53333336114883422852\" "
    "CompRecovery=\"1\" LimitLevel=\"0.5\" LimitRecovery=\"1\" Bypass=\"0\" ExtSidechain=\"1\" "
    "Calibration=\"22\" Oversampling=\"1\"/>";

// Exact comparison of the user-facing fields only. The linear factors derived from them are
// checked in settingsInRange, and bypass is compared by its ramp target, not by the ramp's current
// value.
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

/** Whether every setting of a record lies in its parameter's range (and on its grid where the
    parameter has steps), with its factor matching, the calibration in 16 ... 24 dBu. */
testing::AssertionResult settingsInRange (const OrvaneK77RData& s)
{
    const auto within = [] (double value, double low, double high)
    { return std::isfinite (value) && value >= low && value <= high; };
    const auto within32 = [] (std::int32_t value, std::int32_t low, std::int32_t high)
    { return value >= low && value <= high; };

    // Failures accumulate into one message naming every bad field, so a corrupt round reports all
    // of its faults at once.
    auto failure = testing::AssertionFailure();
    bool ok = true;
    const auto check = [&] (bool condition, const char* name, double value)
    {
        if (! condition)
        {
            failure << name << " = " << value << "; ";
            ok = false;
        }
    };

    check (within (s.mixAmount, 0.0, 1.0), "mix", s.mixAmount);
    // Bounds widened by a part in 10^9 on each side, so a frequency mapped from a float parameter
    // that lands one rounding step outside 20 or 400 Hz still passes.
    check (within (s.hpfFrequency, 20.0 * (1.0 - 1.0e-9), 400.0 * (1.0 + 1.0e-9)), "high-pass", s.hpfFrequency);
    check (within32 (s.limitMode, 0, 2), "limit mode", s.limitMode);
    check (within32 (s.compressMode, 0, 2), "compress mode", s.compressMode);
    check (within32 (s.meterMode, 0, 2), "meter mode", s.meterMode);
    check (within (s.gainDb, 0.0, 20.0), "gain", s.gainDb);
    // The factor must equal factorFromDecibels of the stored decibels exactly, so a restore that
    // changes the decibels must also recompute the factor.
    check (s.gainLinear == OrvaneK77RData::factorFromDecibels (s.gainDb), "gain factor", s.gainLinear);
    check (within32 (s.ratioIndex, 0, 4), "ratio", s.ratioIndex);
    // Threshold grid of 2 dB: -16 gives fmod -0.0, which equals 0.0 and passes, while -15 gives -1
    // and fails.
    check (within (s.thresholdDb, -20.0, 10.0) && std::fmod (s.thresholdDb, 2.0) == 0.0, "threshold", s.thresholdDb);
    check (s.thresholdLinear == OrvaneK77RData::factorFromDecibels (s.thresholdDb), "threshold factor", s.thresholdLinear);
    check (within32 (s.compRecoveryIndex, 0, 4), "compress recovery", s.compRecoveryIndex);
    // Limit-level grid of 0.5 dB: 5.0 passes, while 5.25 leaves 0.25 and fails.
    check (within (s.limitLevelDb, 4.0, 12.0) && std::fmod (s.limitLevelDb, 0.5) == 0.0, "limit level", s.limitLevelDb);
    check (s.limitLevelLinear == OrvaneK77RData::factorFromDecibels (s.limitLevelDb), "limit level factor", s.limitLevelLinear);
    check (within32 (s.limitRecoveryIndex, 0, 3), "limit recovery", s.limitRecoveryIndex);
    check (s.bypassRamp.target == 0.0 || s.bypassRamp.target == 1.0, "bypass", s.bypassRamp.target);
    check (within (s.calibrationGain,
                   OrvaneK77RData::calibrationGainForDbu (SettingRanges::lowestCalibrationDbu),
                   OrvaneK77RData::calibrationGainForDbu (SettingRanges::highestCalibrationDbu)),
           "calibration gain",
           s.calibrationGain);

    return ok ? testing::AssertionSuccess() : failure;
}
} // namespace

TEST (Programs, DrumsParallelLoadsIntoTheActiveSlotKeepingItsCalibration)
{
    auto processor = makePrepared (audioUnit);
    processor->setActiveCalibrationGain (OrvaneK77RData::calibrationGainForDbu (18));
    // Meter and bypass are moved first, so the program's meter mode 1 and its in-circuit bypass
    // can only come from the load.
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
    EXPECT_EQ (settings.calibrationGain, OrvaneK77RData::calibrationGainForDbu (18));
    // Only the active slot takes the program; slot 1 keeps its mix of 1.0.
    EXPECT_EQ (processor->getSlotSettings (1).mixAmount, 1.0) << "the other slot is untouched";
}

TEST (Programs, LoadingAProgramSendsTheHostEveryParameterValue)
{
    // A host shows (and may later send back) only the values it is told; a program that loads
    // without telling it would be undone by the host's stale values.
    auto processor = OrvaneK77RAudioProcessor::create (audioUnit);
    // The fake clock lets the later selection fall exactly 100 ms after the restore.
    processor->setMillisecondClock (fakeClock);

    ChangeCounter counter;
    processor->addListener (&counter);

    // On a fresh processor the load sends exactly one value message per parameter and no
    // audioProcessorChanged call.
    processor->setCurrentProgram (3);
    EXPECT_EQ (counter.parameterChanges, ParameterIndex::count);
    EXPECT_EQ (counter.changes, 0) << "a program change is not a change of the processor's layout or latency";

    // Right after a restore the selection changes only the number: nothing to send.
    fakeNow = 3000000;
    restore (*processor, stateOf (defaultStateText));
    // The restore may send its own messages. The counter is reset after it, so only the
    // selection's messages are counted.
    counter.parameterChanges = 0;
    fakeNow += 100;
    processor->setCurrentProgram (4);
    EXPECT_EQ (counter.parameterChanges, 0);

    processor->removeListener (&counter);
}

TEST (Programs, NumbersOutOfRangeSelectTheNearestProgram)
{
    auto processor = OrvaneK77RAudioProcessor::create (audioUnit);

    // Numbers clamp to the range 0 ... 12, the 13 programs: 20 selects 12 and -3 selects 0.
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

    // The cases straddle the window's edge: 499 ms only renumbers, 500 ms loads. So a load needs
    // at least 500 ms since the last restore.
    for (const auto c : { Case { 200, false }, Case { 499, false }, Case { 500, true }, Case { 600, true } })
    {
        processor->setCurrentProgram (0);
        fakeNow = 1000000;
        // The restored mix of 0.5 tells the outcomes apart. Program 4 loaded gives 0.2; only
        // renumbered leaves 0.5.
        restore (*processor, stateOf (defaultStateText.replace ("Mix=\"1\"", "Mix=\"0.5\"")));

        fakeNow += c.delay;
        processor->setCurrentProgram (4);

        EXPECT_EQ (processor->getCurrentProgram(), 4) << c.delay;
        EXPECT_EQ (processor->getActiveSettings().mixAmount, c.loads ? 0.2 : 0.5) << c.delay << " ms after the restore";
    }

    // A block that is not a state still stamps the restore time.
    fakeNow = 2000000;
    // These eight bytes are rejected as a state, but the time is still stamped. Program 9,
    // selected 100 ms later, does not load, and the mix stays at the 0.2 left by the last case's
    // program 4.
    processor->setStateInformation ("12345678", 8);
    fakeNow += 100;
    processor->setCurrentProgram (9);
    EXPECT_EQ (processor->getActiveSettings().mixAmount, 0.2);
}

TEST (SavedState, DefaultSettingIsWrittenByteForByte)
{
    // No settings file, so no user default for calibration or oversampling can alter the written
    // state.
    removeUserDefaults();
    auto processor = OrvaneK77RAudioProcessor::create (audioUnit);

    const auto block = savedState (*processor);
    const auto expected = stateOf (defaultStateText);

    ASSERT_EQ (block.getSize(), expected.getSize());
    // On a mismatch, prints the text between the 8-byte head and the final zero.
    EXPECT_EQ (block, expected) << juce::String::fromUTF8 ((const char*) block.getData() + 8, (int) block.getSize() - 9);

    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    // The length field excludes the 8-byte head and the terminator: size - 9.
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
    // Each case starts from a mix of 0.75. A missing or misnamed Mix gives 1.0, so an absent
    // attribute takes the default rather than keeping the current value. The tag matches
    // regardless of case, attribute names only exactly, and a non-number gives 0.0.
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
    // Fields: text, expected factor, latency, change messages. "4" and "3" are accepted with a
    // latency of 52 and two audioProcessorChanged calls. "0", "32" and "x" leave factor 1 with no
    // latency and no messages.
    const Case factors[] = { { "4", 4, 52, 2 }, { "0", 1, 0, 0 }, { "32", 1, 0, 0 }, { "3", 3, 52, 2 }, { "x", 1, 0, 0 } };

    for (const auto& c : factors)
    {
        // Prepared first, so a restored factor changes the reported latency.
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
    // Calibration is restored into slot 0 only; slot 1 keeps 14.5075.
    EXPECT_NEAR (processor->getSlotSettings (0).calibrationGain, OrvaneK77RData::calibrationGainForDbu (18.0), 1.0e-12);
    EXPECT_EQ (processor->getSlotSettings (1).calibrationGain, 14.5075);

    // An out-of-range -200 gives the 22 dBu default. It neither keeps the 18 just restored nor
    // clamps to the lowest calibration.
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
    // copyFrom writes the zero over bytes 4 ... 7, the length field, leaving the rest of a valid
    // state.
    zeroLength.copyFrom (&zero, 4, 4);

    auto otherMagic = stateOf (defaultStateText);
    static_cast<char*> (otherMagic.getData())[0] = 'X';

    // In order: a head claiming 16 bytes of text with none behind it, a zero length, a wrong
    // magic, another tag, text that is not XML, and an unclosed element. None may move the mix of
    // 0.75 or any other setting.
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

    // Null data is ignored, whether its size is zero or negative.
    processor->setStateInformation (nullptr, 0);
    processor->setStateInformation (nullptr, -5);
    expectSameSettings (processor->getActiveSettings(), before);
}

TEST (SavedState, RandomCorruptTruncatedAndOversizedBlocksLeaveEverySettingInRange)
{
    // The good block is this processor's own state. Each round corrupts a copy and restores it
    // into the same processor, so whatever one round leaves is the next round's start.
    auto processor = makePrepared (vst3);
    const auto good = savedState (*processor);

    // A fixed seed makes a failure reproducible from its round number.
    std::mt19937 random (77);
    std::uniform_int_distribution<int> byte (0, 255);

    for (int round = 0; round < 3000; ++round)
    {
        juce::MemoryBlock block = good;
        auto* bytes = static_cast<juce::uint8*> (block.getData());

        switch (round % 6)
        {
            case 0: // flipped bytes
                // Replaces 1 to 7 bytes at random positions, the head included.
                for (int i = 0; i < 1 + round % 7; ++i)
                    bytes[(size_t) random() % block.getSize()] = (juce::uint8) byte (random);
                break;

            case 1: // truncated
                // Any length shorter than the full block, zero included.
                block.setSize ((size_t) random() % block.getSize());
                break;

            case 2: // random bytes behind a valid head, with any length field
            {
                // Keeps only the first four bytes and randomises the length field and text, for
                // sizes 8 ... 607. The pointer is fetched again because setSize may move the data.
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
                // Unclosed <a> tags. Case 3 rounds stop below 3000, so the depth reaches at most
                // 2998, at round 2997.
                const auto depth = 1 + round % 20000;

                for (int i = 0; i < depth; ++i)
                    text << "<a>";

                block = stateOf (text);
                break;
            }

            case 4: // a well-formed state whose values are anything: out of range, huge, not numbers
            {
                const char* const odd[] = { "nan", "inf", "-inf", "1e308", "-1e308", "-0", "", "x", "0x10", "1e-320" };
                juce::String text ("<TQRK77RSETTINGS Version=\"1.2.0\"");

                // The keys are each parameter's short name, then Calibration and Oversampling as
                // the last two.
                for (int i = 0; i <= ParameterIndex::count + 1; ++i)
                {
                    const auto key = i < ParameterIndex::count ? processor->getParameterShortName (i)
                                                               : juce::String (i == ParameterIndex::count ? "Calibration" : "Oversampling");
                    // A third of the values come from odd. The rest are -128 ... 127 scaled by
                    // 2^-8 ... 2^31; for example, bytes 130 and 20 give 2 * 2^12 = 8192.
                    const auto value = random() % 3 == 0 ? juce::String (odd[random() % std::size (odd)])
                                                         : juce::String (std::ldexp ((double) byte (random) - 128.0, byte (random) % 40 - 8));
                    text << " " << key << "=\"" << value << "\"";
                }

                block = stateOf (text + "/>");
                break;
            }

            default: // a valid state with a length field far beyond the data
            {
                const juce::uint32 huge = 0x7fffffff;
                block.copyFrom (&huge, 4, 4);
                break;
            }
        }

        restore (*processor, block);

        ASSERT_TRUE (settingsInRange (processor->getActiveSettings())) << "round " << round;

        const auto factor = processor->getOversamplingFactor();
        ASSERT_TRUE (SettingRanges::isOversampling (factor)) << "round " << round << ": factor " << factor;
        // The latency must match the factor: 0 at factor 1, otherwise oversamplingLatency.
        ASSERT_EQ (processor->getLatencySamples(), factor == 1 ? 0 : OrvaneK77RAudioProcessor::oversamplingLatency) << "round " << round;

        // Every value a host sees must stay normalised within 0 ... 1.
        for (auto* parameter : processor->getParameters())
        {
            const auto value = parameter->getValue();
            ASSERT_TRUE (value >= 0.0f && value <= 1.0f) << "round " << round << ": " << parameter->getName (40) << " = " << value;
        }
    }

    // After all the rounds, the processor must still turn a sine into finite samples.
    const auto output = process (*processor, sineBlock (2, 512, 440.0, 48000.0, 0.5f));

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (output.getSample (c, i)));
}

namespace
{
/** Saves a processor's state, restores it into a new instance, prepares both alike and runs a
    loud signal through both at the processor's oversampling factor. Returns the largest
    difference between their outputs (0 when bit-identical). With exactSettings the restored
    slot must hold the original's settings exactly. */
float roundTripDifference (OrvaneK77RAudioProcessor& original, const juce::String& what, bool exactSettings)
{
    const auto state = savedState (original);

    // The new instance gets its layout, then the state, then prepareToPlay.
    auto restored = OrvaneK77RAudioProcessor::create (vst3);
    restored->setBusesLayout (OrvaneK77RAudioProcessor::layoutFor (2, false));
    restore (*restored, state);
    restored->prepareToPlay (48000.0, 512);

    // The original, prepared again so that its models start at the setting like the restored one.
    original.prepareToPlay (48000.0, 512);

    EXPECT_EQ (restored->getOversamplingFactor(), original.getOversamplingFactor()) << what;
    EXPECT_EQ (restored->getActiveSettings().calibrationGain, original.getActiveSettings().calibrationGain) << what;

    if (exactSettings)
        expectSameSettings (restored->getActiveSettings(), original.getActiveSettings());

    for (int i = 0; i < ParameterIndex::count; ++i)
        EXPECT_EQ (restored->getSlotParameter (i)->getValue(), original.getSlotParameter (i)->getValue()) << what << ", parameter " << i;

    // Saving the restored processor must give back the same bytes, so a second round trip changes
    // nothing.
    EXPECT_EQ (savedState (*restored), state) << what;

    float difference = 0.0f;

    for (int b = 0; b < 8; ++b)
    {
        // The sine continues across eight blocks, starting at b * 512, so filter state carries
        // over. The result is the largest difference over all 4096 samples of each channel.
        const auto input = sineBlock (2, 512, 220.0, 48000.0, 0.8f, b * 512);
        const auto output = process (*restored, input);
        const auto reference = process (original, input);
        // Guards against a zero difference that only means neither processor touched the signal.
        EXPECT_FALSE (identical (output, input)) << what << ": the channel processes";

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                difference = std::max (difference, std::abs (output.getSample (c, i) - reference.getSample (c, i)));
    }

    return difference;
}

// Round and program numbers index this array modulo 5.
constexpr int factors[] = { 1, 2, 4, 8, 16 };
} // namespace

TEST (SavedState, SettingsSurviveARoundTripWithBitIdenticalOutput)
{
    // Settings made through the parameters (as hosts and the editor make them), at every
    // oversampling factor and another calibration: the restored channel sounds exactly as the
    // original, bit for bit.
    std::mt19937 random (1234);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (int round = 0; round < 10; ++round)
    {
        auto original = makePrepared (vst3);

        // Bypass is left in circuit so the channel processes, as roundTripDifference requires.
        for (int i = 0; i < ParameterIndex::count; ++i)
            if (i != ParameterIndex::bypass)
                original->setParameter (i, unit (random));

        // Calibrations from 16 to 24 dBu, by round % 9.
        original->setActiveCalibrationGain (OrvaneK77RData::calibrationGainForDbu (16 + round % 9));
        original->setOversamplingFactor (factors[round % 5]);

        const auto what = "round " + juce::String (round) + " at factor " + juce::String (factors[round % 5]);
        EXPECT_EQ (roundTripDifference (*original, what, true), 0.0f) << what;
    }
}

TEST (SavedState, FactoryProgramsSurviveARoundTripToWithinTheStatesPrecision)
{
    // The state holds each setting as its parameter's single-precision value, so a program's
    // exact high-pass frequency, make-up gain or mix (38 Hz, 4 dB, 0.2) comes back a few parts
    // in 10^8 away from it. Every program, each at another factor and with a few settings moved
    // off it, must come back within a few steps of the output's last bit (-120 dB) and with the
    // same parameter values and state.
    std::mt19937 random (1234);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::uniform_int_distribution<int> anyParameter (0, ParameterIndex::count - 1);

    for (int program = 0; program < 13; ++program)
    {
        auto original = makePrepared (vst3);
        original->setCurrentProgram (program);

        // Up to three parameters are moved. A draw that lands on bypass moves nothing and skips
        // its unit draw.
        for (int i = 0; i < 3; ++i)
            if (const auto index = anyParameter (random); index != ParameterIndex::bypass)
                original->setParameter (index, unit (random));

        original->setActiveCalibrationGain (OrvaneK77RData::calibrationGainForDbu (16 + program % 9));
        original->setOversamplingFactor (factors[program % 5]);

        const auto what = original->getProgramName (program) + " at factor " + juce::String (factors[program % 5]);
        // Settings are not compared exactly, since program values such as 38 Hz come back only to
        // float precision.
        EXPECT_LE (roundTripDifference (*original, what, false), 1.0e-6f) << what;
    }
}
