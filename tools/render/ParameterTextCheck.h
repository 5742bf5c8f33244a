#pragma once

#include "Parameters.h"

#include <juce_core/juce_core.h>

/**
    The renderer's check of a value the user typed for a parameter (`--set Name=Value`).

    The parameters' own text parsing serves hosts and is lenient: a text without a number reads as
    0, a number out of range is passed on, an unknown choice picks a fallback. The renderer is
    stricter: a text must name one of the parameter's values (a number in the parameter's range,
    on its grid where it has one, optionally followed by its unit; or one of its choices, in any
    case), and only then is it handed to the parameter.
*/
namespace ParameterTextCheck
{
/** The outcome of a check: the parameter's value for the text, or an error. */
struct Outcome
{
    juce::String textForParameter; ///< what was handed to getValueForText: the user's number, or the exact choice text named
    float value = 0.0f; ///< the parameter's own reading of textForParameter, 0 ... 1
    juce::String error; ///< empty when the text names one of the parameter's values

    /** Whether the text names one of the parameter's values. */
    bool accepted() const noexcept { return error.isEmpty(); }
};

/** What the parameter accepts, for messages and the listing: "-20 to 10dBu in steps of 2dBu",
    "0 to 100%", "one of Off, Slow, Fast". */
juce::String describe (const SlotParameter& parameter);

/** Checks a text typed for the parameter. The error, when there is one, names the parameter
    and what it accepts. */
Outcome check (const SlotParameter& parameter, const juce::String& text);
} // namespace ParameterTextCheck
