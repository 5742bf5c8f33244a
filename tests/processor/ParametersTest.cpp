/*
 * Checks the processor's thirteen parameters as a host sees them: names, step counts, defaults and
 * default texts, how the host format changes some of them, how values snap to step grids, how
 * texts parse back to values, and how hostile host values are contained. The facts table is read
 * by parameter index, and the parameter helper turns an index into the processor's parameter
 * object. Several tests also read the processor's active settings to check that a parameter write
 * reaches the derived decibel, frequency and index fields.
 */
#include "ProcessorTestSupport.h"

#include <cmath>
#include <limits>

using namespace ProcessorTestSupport;

namespace
{
// One row of expected facts per parameter, read by the first test at the same index as the
// parameter.
struct ParameterFacts
{
    const char* name;
    int steps;
    float defaultValue;
    const char* defaultText;
    bool discrete;
};

// The largest int value, which Mix and HPF report as their step count under VST3 and VST2.
constexpr int continuous = 2147483647;

// Rows must stay in parameter index order. Threshold's default follows from its grid of 16 steps
// from -20 to 10 dBu, 2 dB apart: -4 dBu is step 8 of 15, so 8/15 = 0.53333336. Limit Level has 17
// steps of 0.5 dB from 4 dBu, so 8.0 dBu is step 8 of 16 = 0.5.
const ParameterFacts facts[] = {
    { "Mix", continuous, 1.0f, "100%", false },
    { "HPF", continuous, 0.0f, "20Hz", false },
    { "Limit", 3, 0.0f, "Off", true },
    { "Compress", 3, 1.0f, "Fast", true },
    { "Meter", 3, 0.5f, "Control", true },
    { "Gain", 11, 0.1f, "2dB", true },
    { "Ratio", 5, 0.5f, "3:1", true },
    { "Threshold", 16, 0.53333336f, "-4dBu", true },
    { "Compress Recovery", 5, 1.0f, "Auto", true },
    { "Limit Level", 17, 0.5f, "8.0dBu", true },
    { "Limit Recovery", 4, 1.0f, "Auto", true },
    { "Bypass", 2, 0.0f, "In", true },
    { "Ext SideChain", 2, 1.0f, "On", true },
};

// The index is not checked, so callers pass only 0 to 12.
juce::AudioProcessorParameter& parameter (OrvaneK77RAudioProcessor& processor, int index)
{
    return *processor.getParameters()[index];
}
} // namespace

TEST (Parameters, NamesStepsDefaultsAndTextsAtTheDefaultsInIndexOrder)
{
    auto processor = OrvaneK77RAudioProcessor::create (juce::AudioProcessor::wrapperType_VST3);
    // A hard assertion, so the loop below never indexes past the parameter list.
    ASSERT_EQ (processor->getParameters().size(), 13);

    for (int i = 0; i < 13; ++i)
    {
        auto& p = parameter (*processor, i);
        const auto& expected = facts[i];
        SCOPED_TRACE (expected.name);

        EXPECT_EQ (p.getParameterIndex(), i);
        // Even when the host asks for at most 4 characters, the full name must come back.
        EXPECT_EQ (p.getName (4), expected.name) << "the whole name whatever length is asked";
        EXPECT_EQ (p.getNumSteps(), expected.steps);
        EXPECT_EQ (p.getDefaultValue(), expected.defaultValue);
        EXPECT_EQ (p.getValue(), expected.defaultValue) << "the slot starts at the parameter's default";
        EXPECT_EQ (p.getText (p.getValue(), 2), expected.defaultText);
        EXPECT_EQ (p.isDiscrete(), expected.discrete);
        EXPECT_EQ (p.getLabel(), juce::String());
        EXPECT_TRUE (p.isAutomatable());
    }
}

// Under AAX, Mix and HPF become discrete with 1001 steps. Under VST2, Ext SideChain defaults to
// Off instead of On.
TEST (Parameters, HostFormatChangesMixAndHpfStepsAndTheSideChainDefault)
{
    auto aax = OrvaneK77RAudioProcessor::create (juce::AudioProcessor::wrapperType_AAX);
    EXPECT_EQ (parameter (*aax, 0).getNumSteps(), 1001);
    EXPECT_EQ (parameter (*aax, 1).getNumSteps(), 1001);
    EXPECT_TRUE (parameter (*aax, 0).isDiscrete());

    auto vst2 = OrvaneK77RAudioProcessor::create (juce::AudioProcessor::wrapperType_VST);
    EXPECT_EQ (parameter (*vst2, 0).getNumSteps(), continuous);
    EXPECT_EQ (parameter (*vst2, 12).getDefaultValue(), 0.0f);
    EXPECT_EQ (parameter (*vst2, 12).getText (parameter (*vst2, 12).getValue(), 0), "Off");
}

TEST (Parameters, ThresholdAndLimitLevelLandOnTheirGrids)
{
    auto processor = OrvaneK77RAudioProcessor::create (juce::AudioProcessor::wrapperType_AudioUnit);
    auto& threshold = parameter (*processor, ParameterIndex::threshold);
    auto& limitLevel = parameter (*processor, ParameterIndex::limitLevel);

    struct Case
    {
        float value;
        double dbu;
        float readBack;
        const char* text;
    };
    // Values snap to the nearest step of 15. For example, 0.5 × 15 = 7.5 rounds up to step 8,
    // which is -4 dBu and reads back as 0.53333336. 0.55 × 15 = 8.25 also lands on step 8. 0.6 ×
    // 15 = 9 is exactly step 9, which is -2 dBu.
    const Case thresholds[] = {
        { 0.5f, -4.0, 0.53333336f, "-4dBu" },
        { 0.0f, -20.0, 0.0f, "-20dBu" },
        { 1.0f, 10.0, 1.0f, "10dBu" },
        { 0.51f, -4.0, 0.53333336f, "-4dBu" },
        { 0.55f, -4.0, 0.53333336f, "-4dBu" },
        { 0.6f, -2.0, 0.6f, "-2dBu" },
    };

    for (const auto& c : thresholds)
    {
        threshold.setValue (c.value);
        EXPECT_EQ (processor->getActiveSettings().thresholdDb, c.dbu) << c.value;
        EXPECT_EQ (threshold.getValue(), c.readBack) << c.value;
        EXPECT_EQ (threshold.getText (c.value, 0), c.text) << c.value;
    }

    // Limit Level snaps to sixteenths. For example, 0.03125 × 16 = 0.5 rounds up to step 1, which
    // is 4.5 dBu and reads back as 0.0625. 0.8125 × 16 = 13 gives 4 + 6.5 = 10.5 dBu.
    const Case levels[] = {
        { 0.03125f, 4.5, 0.0625f, "4.5dBu" },
        { 1.0f, 12.0, 1.0f, "12.0dBu" },
        { 0.5f, 8.0, 0.5f, "8.0dBu" },
        { 0.0f, 4.0, 0.0f, "4.0dBu" },
        { 0.8125f, 10.5, 0.8125f, "10.5dBu" },
    };

    for (const auto& c : levels)
    {
        limitLevel.setValue (c.value);
        EXPECT_EQ (processor->getActiveSettings().limitLevelDb, c.dbu) << c.value;
        EXPECT_EQ (limitLevel.getValue(), c.readBack) << c.value;
        EXPECT_EQ (limitLevel.getText (c.value, 0), c.text) << c.value;
    }

    const auto settings = processor->getActiveSettings();
    // The linear fields must equal the decibel fields converted, so both must be updated together.
    EXPECT_EQ (settings.limitLevelLinear, OrvaneK77RData::factorFromDecibels (settings.limitLevelDb));
    EXPECT_EQ (settings.thresholdLinear, OrvaneK77RData::factorFromDecibels (settings.thresholdDb));
}

TEST (Parameters, GainIsContinuousInTheSlotAndWholeDecibelsInTexts)
{
    auto processor = OrvaneK77RAudioProcessor::create (juce::AudioProcessor::wrapperType_AudioUnit);
    auto& gain = parameter (*processor, ParameterIndex::gain);

    // Gain spans 20 dB and is not snapped in the slot. 0.07 gives 1.4 dB, but the text shows whole
    // decibels, so "1dB". "3dB" parses to 3/20 = 0.15.
    gain.setValue (0.07f);
    EXPECT_NEAR (processor->getActiveSettings().gainDb, 1.4, 1.0e-6);
    EXPECT_EQ (gain.getText (0.07f, 0), "1dB");
    EXPECT_FLOAT_EQ (gain.getValueForText ("3dB"), 0.15f);
}

TEST (Parameters, HpfIsLogarithmicFromTwentyToFourHundredHertz)
{
    auto processor = OrvaneK77RAudioProcessor::create (juce::AudioProcessor::wrapperType_AudioUnit);
    auto& hpf = parameter (*processor, ParameterIndex::hpf);

    hpf.setValue (0.5f);
    // The frequency is 20 × 20^v, so v = 0.5 gives 20·√20 ≈ 89.4 Hz. The exponent 0.6505 is half
    // of log10 20. Likewise "100Hz" gives log 5 / log 20 ≈ 0.5372.
    EXPECT_NEAR (processor->getActiveSettings().hpfFrequency, 20.0 * std::pow (10.0, 0.65051499785), 1.0e-9);
    EXPECT_EQ (hpf.getText (0.5f, 0), "89Hz");
    EXPECT_EQ (hpf.getText (1.0f, 0), "400Hz");
    EXPECT_NEAR (hpf.getValueForText ("100Hz"), 0.5372, 1.0e-4);
}

TEST (Parameters, TextParsingFollowsUnitsAndPrefixes)
{
    auto processor = OrvaneK77RAudioProcessor::create (juce::AudioProcessor::wrapperType_AudioUnit);

    struct Case
    {
        int index;
        const char* text;
        float value;
    };
    // Mix percentages are not clamped (250% gives 2.5), and text with no number gives 0. Compress
    // and Bypass match their texts case-sensitively, so "off" and "byp" fall to another choice,
    // while Ext SideChain accepts "on". Decibel texts round to the nearest grid step: -5 dBu gives
    // -4, 4.2 gives 4.0, and 4.3 gives 4.5.
    const Case cases[] = {
        { 0, "66%", 0.66f },
        { 0, "250%", 2.5f },
        { 0, "  50", 0.5f },
        { 0, "abc", 0.0f },
        { 3, "Fast", 1.0f },
        { 3, "Slow", 0.5f },
        { 3, "Off", 0.0f },
        { 3, "off", 1.0f },
        { 2, "Off", 0.0f },
        { 4, "In", 0.0f },
        { 4, "Control", 0.5f },
        { 4, "Out", 1.0f },
        { 6, "1.5:1", 0.0f },
        { 6, "2:1", 0.25f },
        { 6, "3:1", 0.5f },
        { 6, "4:1", 0.75f },
        { 6, "6:1", 1.0f },
        { 7, "-4dBu", 0.53333336f },
        { 7, "-5dBu", 0.53333336f },
        { 7, "10dBu", 1.0f },
        { 8, "100mS", 0.0f },
        { 8, "400mS", 0.25f },
        { 8, "800mS", 0.5f },
        { 8, "1.5S", 0.75f },
        { 8, "Auto", 1.0f },
        { 9, "8.0dBu", 0.5f },
        { 9, "4.2dBu", 0.0f },
        { 9, "4.3dBu", 0.0625f },
        { 10, "100mS", 0.0f },
        { 10, "200mS", 1.0f / 3.0f },
        { 10, "800mS", 2.0f / 3.0f },
        { 10, "Auto", 1.0f },
        { 11, "Byp", 1.0f },
        { 11, "byp", 0.0f },
        { 11, "In", 0.0f },
        { 12, "On", 1.0f },
        { 12, "on", 1.0f },
        { 12, "Off", 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (parameter (*processor, c.index).getValueForText (c.text), c.value)
            << "parameter " << c.index << " text " << c.text;

    // Text without a number reads as 0 Hz, which falls outside the logarithmic scale and parses to
    // an infinity.
    EXPECT_TRUE (std::isinf (parameter (*processor, 1).getValueForText ("Hz"))) << "no number reads as 0 Hz";
}

TEST (Parameters, EveryChoiceTextParsesBackToItsOwnValue)
{
    auto processor = OrvaneK77RAudioProcessor::create (juce::AudioProcessor::wrapperType_AudioUnit);

    // Starts at 2 to skip the continuous Mix and HPF. Gain, Threshold and Limit Level are also
    // excluded below.
    for (int index = 2; index < 13; ++index)
    {
        auto& p = parameter (*processor, index);

        if (index == ParameterIndex::gain || index == ParameterIndex::threshold || index == ParameterIndex::limitLevel)
            continue;

        for (int step = 0; step < p.getNumSteps(); ++step)
        {
            // Each step's value is step / (steps − 1). For Limit Recovery's 4 steps, that gives 0,
            // 1/3, 2/3 and 1.
            const auto value = (float) step / (float) (p.getNumSteps() - 1);
            EXPECT_FLOAT_EQ (p.getValueForText (p.getText (value, 0)), value) << p.getName (100) << " step " << step;
        }
    }
}

TEST (Parameters, HostValuesOutsideTheRangeNeverReadPastATableAndNeverPoisonTheSlot)
{
    auto processor = OrvaneK77RAudioProcessor::create (juce::AudioProcessor::wrapperType_VST3);
    // These values cover negative, above one, huge, infinite and NaN inputs, so that table lookups
    // by choice index are tried out of range.
    const float hostile[] = { -1.0f, 1.2f, 2.5f, 1.0e30f, -1.0e30f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() };

    for (int index = 0; index < 13; ++index)
    {
        auto& p = parameter (*processor, index);

        for (const auto value : hostile)
        {
            EXPECT_FALSE (p.getText (value, 0).isEmpty()) << p.getName (100) << " text of " << value;
            p.setValue (value);
            const auto readBack = p.getValue();
            // A NaN read-back fails both comparisons, so this also rejects NaN.
            EXPECT_TRUE (readBack >= 0.0f && readBack <= 1.0f) << p.getName (100) << " after " << value;
        }
    }

    const auto settings = processor->getActiveSettings();
    EXPECT_TRUE (std::isfinite (settings.mixAmount));
    EXPECT_LE (settings.hpfFrequency, 400.0 + 1.0e-9);
    // These are the settings after the last hostile value. Limit Recovery has four entries, so its
    // index must stay at 3 or below.
    EXPECT_LE (settings.limitRecoveryIndex, 3) << "1.2 on Limit Recovery must not select a fifth entry";
    EXPECT_GE (settings.ratioIndex, 0);
}

TEST (Parameters, BypassReadsItsTargetAtOnce)
{
    auto processor = makePrepared();
    auto& bypass = parameter (*processor, ParameterIndex::bypass);

    bypass.setValue (1.0f);
    EXPECT_EQ (bypass.getValue(), 1.0f);
    // The ramp target changes as soon as the value is set, without waiting for a block.
    EXPECT_EQ (processor->getActiveSettings().bypassRamp.target, 1.0);
}

TEST (Parameters, SetParameterOutOfRangeChangesNothing)
{
    auto processor = OrvaneK77RAudioProcessor::create (juce::AudioProcessor::wrapperType_VST3);
    const auto before = processor->getActiveSettings();

    // These indices lie just outside 0 to 12.
    processor->setParameter (13, 0.7f);
    processor->setParameter (-1, 0.7f);

    const auto after = processor->getActiveSettings();
    EXPECT_EQ (after.mixAmount, before.mixAmount);
    EXPECT_EQ (after.hpfFrequency, before.hpfFrequency);
    EXPECT_EQ (after.gainDb, before.gainDb);
}

TEST (Parameters, AfterSwitchingToSlotBParametersWriteSlotBOnly)
{
    auto processor = makePrepared();
    // After switching slots, writes go to slot B only. Slot A keeps Mix at its default of 1.0.
    processor->selectSlot (1);
    processor->setParameter (ParameterIndex::mix, 0.25f);

    EXPECT_EQ (processor->getSlotSettings (1).mixAmount, 0.25);
    EXPECT_EQ (processor->getSlotSettings (0).mixAmount, 1.0);
}
