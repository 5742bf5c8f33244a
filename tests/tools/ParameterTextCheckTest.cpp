/*
 * Tests the text check that the renderer applies to values given as "Name=text", run against each
 * slot parameter of the processor. One table of parameter and text pairs drives a parameterised
 * test, and each row expects either a normalised value or a refusal whose error names what the
 * parameter takes. A second table holds those descriptions, which both the error messages and the
 * listing must match. Two sweeps then pass every text the parameters display, and every value
 * printed by the --list run of RenderCommand, to the check. Each must be accepted with exactly the
 * value the parameter's own reading of that text gives.
 */
#include "render/ParameterTextCheck.h"
#include "render/RenderCommand.h"

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
// Builds a fresh processor for each test, so that a value set in one case never reaches another.
std::unique_ptr<OrvaneK77RAudioProcessor> makeProcessor()
{
    return OrvaneK77RAudioProcessor::create (juce::AudioProcessor::wrapperType_Standalone);
}

// Finds a slot parameter by its display name, read with up to 100 characters, by scanning every
// index below ParameterIndex::count. A name in the tables that matches no parameter throws, so a
// misspelt case fails instead of testing the wrong parameter.
SlotParameter& parameterNamed (OrvaneK77RAudioProcessor& processor, const juce::String& name)
{
    for (int i = 0; i < ParameterIndex::count; ++i)
        if (processor.getSlotParameter (i)->getName (100) == name)
            return *processor.getSlotParameter (i);

    throw std::runtime_error ("no parameter " + name.toStdString());
}

/** The value the renderer handed over before it checked texts: the parameter's own reading of the
    trimmed text. */
float valueBeforeTheCheck (const SlotParameter& parameter, const juce::String& text)
{
    // The text is trimmed first, as the table expects texts with surrounding spaces, such as " 100
    // % ", to be accepted.
    return parameter.getValueForText (text.trim());
}

// Marks a text that must be refused. Normalised values lie from 0 to 1, so -1 never clashes with a
// real expectation.
constexpr float rejected = -1.0f;

// One row of the table: a parameter's display name, the text given for it and the expected
// outcome.
struct SetCase
{
    const char* parameter;
    const char* text;
    float value; ///< the normalised value the text gives, or rejected
};

// Lets GoogleTest print a case as Name=text in test names and failure messages.
std::ostream& operator<< (std::ostream& stream, const SetCase& c)
{
    return stream << c.parameter << "=" << c.text;
}

// Expected values follow from the ranges in descriptions. Threshold spans -20 to 10, so -10dBu
// maps to (-10 + 20) / 30 = 1/3, and Limit Level spans 4 to 12, so 10.5 maps to 6.5 / 8 = 0.8125.
// A choice at index i of n maps to i / (n - 1), so 1.5S, the fourth of five Compress Recovery
// texts, gives 3/4. Off-grid texts such as -9dBu or 2.5dB are refused even though they lie inside
// the range.
const SetCase setCases[] = {
    // Continuous, with a unit: a number in the range, the unit optional and in any case.
    { "Mix", "50%", 0.5f },
    { "Mix", "50", 0.5f },
    { "Mix", " 100 % ", 1.0f },
    { "Mix", "12.5%", 0.125f },
    { "Mix", "250%", rejected },
    { "Mix", "-1%", rejected },
    { "Mix", "half", rejected },
    { "Mix", "50%%", rejected },
    { "Mix", "", rejected },
    { "HPF", "20Hz", 0.0f },
    { "HPF", "400hz", 1.0f },
    { "HPF", "10Hz", rejected },
    { "HPF", "0", rejected },
    { "HPF", "1kHz", rejected },
    // Stepped numbers: in the range and on the grid the parameter reads.
    { "Threshold", "-10dBu", 1.0f / 3.0f },
    { "Threshold", "-10 DBU", 1.0f / 3.0f },
    { "Threshold", "10dBu", 1.0f },
    { "Threshold", "-20", 0.0f },
    { "Threshold", "banana", rejected },
    { "Threshold", "-9dBu", rejected },
    { "Threshold", "12dBu", rejected },
    { "Threshold", "-10dB", rejected },
    { "Threshold", "-10dBu6", rejected },
    { "Gain", "10dB", 0.5f },
    { "Gain", "0dB", 0.0f },
    { "Gain", "2.5dB", rejected },
    { "Gain", "21dB", rejected },
    { "Limit Level", "10.5dBu", 0.8125f },
    { "Limit Level", "4", 0.0f },
    { "Limit Level", "10.3dBu", rejected },
    // Choices: one of the texts, in any case.
    { "Compress", "Slow", 0.5f },
    { "Compress", "off", 0.0f },
    { "Compress", "slowest", rejected },
    { "Meter", "Out", 1.0f },
    { "Meter", "Peak", rejected },
    { "Ratio", "1.5:1", 0.0f },
    { "Ratio", "6:1", 1.0f },
    { "Ratio", "99:1", rejected },
    { "Ratio", "6", rejected },
    { "Compress Recovery", "1.5S", 0.75f },
    { "Compress Recovery", "100ms", 0.0f },
    { "Compress Recovery", "slowest", rejected },
    { "Limit Recovery", "200mS", 1.0f / 3.0f },
    { "Limit Recovery", "400mS", rejected },
    // Switches.
    { "Bypass", "Byp", 1.0f },
    { "Bypass", "in", 0.0f },
    { "Bypass", "Bypassed", rejected },
    { "Bypass", "On", rejected },
    { "Ext SideChain", "On", 1.0f },
    { "Ext SideChain", "off", 0.0f },
    { "Ext SideChain", "yes", rejected },
    { "Ext SideChain", "1", rejected },
};

/** What each parameter's error and the listing say it accepts. */
const std::pair<const char*, const char*> descriptions[] = {
    { "Mix", "0 to 100%" },
    { "HPF", "20 to 400Hz" },
    { "Limit", "one of Off, Slow, Fast" },
    { "Compress", "one of Off, Slow, Fast" },
    { "Meter", "one of In, Control, Out" },
    { "Gain", "0 to 20dB in steps of 1dB" },
    { "Ratio", "one of 1.5:1, 2:1, 3:1, 4:1, 6:1" },
    { "Threshold", "-20 to 10dBu in steps of 2dBu" },
    { "Compress Recovery", "one of 100mS, 400mS, 800mS, 1.5S, Auto" },
    { "Limit Level", "4 to 12dBu in steps of 0.5dBu" },
    { "Limit Recovery", "one of 100mS, 200mS, 800mS, Auto" },
    { "Bypass", "one of In, Byp" },
    { "Ext SideChain", "one of Off, On" },
};

// Looks up the expected description by exact name. An unknown name gives an empty string, so a
// parameter missing from the table fails the comparison with describe.
juce::String descriptionOf (const juce::String& name)
{
    for (const auto& [parameter, description] : descriptions)
        if (name == parameter)
            return description;

    return {};
}

// An empty fixture, needed because TEST_P takes a TestWithParam type to carry each SetCase.
class SetValueTable : public testing::TestWithParam<SetCase>
{
};
} // namespace

TEST_P (SetValueTable, AcceptsExactlyTheParametersValuesAndNamesWhatItTakes)
{
    const auto& c = GetParam();
    auto processor = makeProcessor();
    const auto& parameter = parameterNamed (*processor, c.parameter);
    // The raw text goes in untrimmed, so a case like " 100 % " tests that the check itself
    // tolerates the spaces.
    const auto outcome = ParameterTextCheck::check (parameter, c.text);

    if (c.value == rejected)
    {
        // On a wrong acceptance, the message shows the parameter's own reading of the text, which
        // is the value the check is meant to keep out.
        EXPECT_FALSE (outcome.accepted()) << "the parameter itself would read it as " << valueBeforeTheCheck (parameter, c.text);
        // The whole error must read "<name> takes <description>", for example "Mix takes 0 to
        // 100%", so the same table also fixes the wording of every error.
        EXPECT_EQ (outcome.error, juce::String (c.parameter) + " takes " + descriptionOf (c.parameter));
    }
    else
    {
        // This is an ASSERT so that a refused text stops the case before its meaningless value is
        // compared.
        ASSERT_TRUE (outcome.accepted()) << outcome.error;
        EXPECT_FLOAT_EQ (outcome.value, c.value);
        // Beyond matching the table, the value must be exactly what the parameter reads from
        // textForParameter. The reported value and the text handed on therefore cannot disagree.
        EXPECT_EQ (outcome.value, parameter.getValueForText (outcome.textForParameter))
            << "the value is the parameter's own reading of the text handed over";
    }
}

// Each row of setCases becomes its own test instance, printed through operator<< when it fails.
INSTANTIATE_TEST_SUITE_P (GoodAndBadValuesPerKindOfParameter, SetValueTable, testing::ValuesIn (setCases));

TEST (ParameterTextCheck, DescribesWhatEachParameterTakes)
{
    auto processor = makeProcessor();

    for (int i = 0; i < ParameterIndex::count; ++i)
    {
        const auto& parameter = *processor->getSlotParameter (i);
        // Every parameter index is covered, so a new parameter without a row in descriptions fails
        // here.
        EXPECT_EQ (ParameterTextCheck::describe (parameter), descriptionOf (parameter.getName (100)));
    }
}

// Every text the parameters themselves show (what a host displays, at every step; 101 points of
// the continuous ones) is accepted and gives the value it gave before the renderer checked texts.
TEST (ParameterTextCheck, EveryTextTheParametersShowGivesTheValueItGaveBefore)
{
    auto processor = makeProcessor();

    for (int i = 0; i < ParameterIndex::count; ++i)
    {
        const auto& parameter = *processor->getSlotParameter (i);
        const auto steps = parameter.getNumSteps();
        // Parameters with more than 1001 steps count as continuous and are sampled at 101 evenly
        // spaced points. Stepped parameters are visited at every step, so one with 5 steps is
        // shown at 0, 0.25, 0.5, 0.75 and 1.
        const auto points = steps > 1001 ? 101 : steps;

        for (int k = 0; k < points; ++k)
        {
            // k / (points - 1) runs from 0 to exactly 1, so both ends of every range are included.
            const auto text = parameter.getText ((float) k / (float) (points - 1), 100);
            const auto outcome = ParameterTextCheck::check (parameter, text);
            ASSERT_TRUE (outcome.accepted()) << parameter.getName (100) << "=" << text << ": " << outcome.error;
            // The comparison is exact: the check may not round or snap a displayed text to a value
            // other than the one the parameter reads.
            EXPECT_EQ (outcome.value, valueBeforeTheCheck (parameter, text)) << parameter.getName (100) << "=" << text;
        }
    }
}

// Every value --list shows (each default, each choice, each bound and grid point of a range) is
// accepted and gives the value it gave before the renderer checked texts.
TEST (ParameterTextCheck, EveryValueTheListingShowsGivesTheValueItGaveBefore)
{
    std::ostringstream out, err;
    // The listing comes from the same command the renderer runs, in this process. A non-zero
    // status stops the test before any line is parsed.
    ASSERT_EQ (RenderCommand::run ({ "--list" }, out, err), 0);
    auto processor = makeProcessor();
    int parametersListed = 0;

    for (const auto& line : juce::StringArray::fromLines (juce::String (out.str())))
    {
        // Lines have the form "Name: default; accepts". A line whose text before the colon is no
        // known parameter name, such as a heading, is skipped.
        const auto name = line.upToFirstOccurrenceOf (":", false, false).trim();
        const auto found = std::find_if (std::begin (descriptions), std::end (descriptions), [&] (const auto& d)
                                         { return name == d.first; });

        if (found == std::end (descriptions))
            continue;

        // Counted so that the end of the test can require every parameter to appear in the
        // listing.
        ++parametersListed;
        const auto& parameter = parameterNamed (*processor, name);
        const auto shown = line.fromFirstOccurrenceOf (":", false, false);
        // The shown default, the text between the colon and the semicolon, is always among the
        // values tried.
        juce::StringArray values { shown.upToFirstOccurrenceOf (";", false, false).trim() };
        const auto accepts = shown.fromFirstOccurrenceOf (";", false, false).trim();
        // The listing's description must match the one the errors use.
        EXPECT_EQ (accepts, found->second);

        // Choices are split at the commas, so "one of Off, Slow, Fast" adds Off, Slow and Fast;
        // their leading spaces are trimmed below.
        if (accepts.startsWith ("one of "))
            values.addTokens (accepts.fromFirstOccurrenceOf ("one of ", false, false), ",", {});
        else
        {
            // "<lowest> to <highest><unit>[ in steps of <step><unit>]"
            const auto lowest = accepts.upToFirstOccurrenceOf (" to ", false, false).getDoubleValue();
            // Yields the highest bound with its unit, for example "12dBu" from "4 to 12dBu in
            // steps of 0.5dBu".
            const auto range = accepts.fromFirstOccurrenceOf (" to ", false, false).upToFirstOccurrenceOf (" in steps of ", false, false);
            const auto highest = range.getDoubleValue();
            // The unit is what remains after the leading digits, sign and dot are stripped:
            // "12dBu" gives "dBu" and "100%" gives "%".
            const auto unit = range.trimCharactersAtStart ("-0123456789.");
            // Without an " in steps of " part, as in "0 to 100%", the text is empty and the step
            // reads as 0.
            const auto step = accepts.fromFirstOccurrenceOf (" in steps of ", false, false).getDoubleValue();

            // Walks from the lowest bound to the highest. Without a step it jumps by the whole
            // span, giving only the two bounds, such as 0% and 100%. The 1e-9 slack keeps the last
            // grid point despite rounding in the repeated addition, so 4 to 12 in steps of 0.5
            // gives 17 values.
            for (auto v = lowest; v <= highest + 1.0e-9; v += (step > 0.0 ? step : highest - lowest))
                values.add (juce::String (v) + unit);
        }

        for (auto value : values)
        {
            // Trimmed because tokens split from "one of" lists keep the space after each comma.
            value = value.trim();
            const auto outcome = ParameterTextCheck::check (parameter, value);
            ASSERT_TRUE (outcome.accepted()) << name << "=" << value << ": " << outcome.error;
            EXPECT_EQ (outcome.value, valueBeforeTheCheck (parameter, value)) << name << "=" << value;
        }
    }

    // Every parameter must have been found in the listing.
    EXPECT_EQ (parametersListed, ParameterIndex::count);
}
