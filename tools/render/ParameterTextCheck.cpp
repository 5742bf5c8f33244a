#include "ParameterTextCheck.h"

#include "NumberText.h"

#include <cmath>

namespace
{
/** A parameter set by a number: its unit, its range and its grid (0: any value in the range). The
    grid is that of the parameter's text reading (Gain reads whole decibels, although hosts step it
    by two). */
struct NumberForm
{
    int index;
    const char* unit;
    double lowest, highest, step;
};

constexpr NumberForm numberForms[] = {
    { ParameterIndex::mix, "%", 0.0, 100.0, 0.0 },
    { ParameterIndex::hpf, "Hz", 20.0, 400.0, 0.0 },
    { ParameterIndex::gain, "dB", 0.0, 20.0, 1.0 },
    { ParameterIndex::threshold, "dBu", -20.0, 10.0, 2.0 },
    { ParameterIndex::limitLevel, "dBu", 4.0, 12.0, 0.5 },
};

const NumberForm* numberFormOf (const SlotParameter& parameter)
{
    for (const auto& form : numberForms)
        if (form.index == parameter.getParameterIndex())
            return &form;

    return nullptr;
}

/** The texts of a choice parameter, in the order of its values. */
juce::StringArray choicesOf (const SlotParameter& parameter)
{
    juce::StringArray choices;
    const auto last = parameter.getNumSteps() - 1;

    for (int i = 0; i <= last; ++i)
        choices.add (parameter.getText ((float) i / (float) last, 100));

    return choices;
}

bool onGrid (const NumberForm& form, double number)
{
    if (! (number >= form.lowest && number <= form.highest))
        return false;

    if (form.step <= 0.0)
        return true;

    const auto steps = (number - form.lowest) / form.step;
    return std::abs (steps - std::round (steps)) < 1.0e-9;
}
} // namespace

namespace ParameterTextCheck
{
juce::String describe (const SlotParameter& parameter)
{
    if (const auto* form = numberFormOf (parameter))
    {
        auto range = NumberText::applied (form->lowest) + " to " + NumberText::applied (form->highest) + form->unit;

        if (form->step > 0.0)
            range << " in steps of " << NumberText::applied (form->step) << form->unit;

        return range;
    }

    return "one of " + choicesOf (parameter).joinIntoString (", ");
}

Outcome check (const SlotParameter& parameter, const juce::String& text)
{
    const auto trimmed = text.trim();
    Outcome outcome;

    if (const auto* form = numberFormOf (parameter))
    {
        if (const auto number = NumberText::decimal (trimmed, form->unit); number.has_value() && onGrid (*form, *number))
            outcome.textForParameter = trimmed;
    }
    else
    {
        // Choices are matched whole and in any case; the parameter then gets the choice's own
        // text, since its reading compares prefixes and is case-sensitive ("off" would read as Fast).
        for (const auto& choice : choicesOf (parameter))
            if (trimmed.equalsIgnoreCase (choice))
                outcome.textForParameter = choice;
    }

    if (outcome.textForParameter.isNotEmpty())
    {
        outcome.value = parameter.getValueForText (outcome.textForParameter);

        if (std::isfinite (outcome.value) && outcome.value >= 0.0f && outcome.value <= 1.0f)
            return outcome;
    }

    outcome.textForParameter = {};
    outcome.value = 0.0f;
    outcome.error = parameter.getName (100) + " takes " + describe (parameter);
    return outcome;
}
} // namespace ParameterTextCheck
