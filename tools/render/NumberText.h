#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/**
    The numbers the renderer takes from its command line: plain decimals, as its usage and listing
    show them. The framework's number reading takes a leading number and ignores what follows
    ("2.9" and "2x" read as 2, "100abc" as 100); here a text is a number whole or it is refused.
*/
namespace NumberText
{
/** A decimal number (an optional sign, digits, an optional point and digits), optionally followed
    by the unit, with or without a space, in any case; nothing for any other text. */
std::optional<double> decimal (const juce::String& text, const juce::String& unit = {});

/** A whole number written with digits only (no sign, no point), up to 999999999; nothing for any
    other text. */
std::optional<int> whole (const juce::String& text);

/** A length in seconds with two decimals, for messages and the summary: "0.25 s". */
juce::String seconds (juce::int64 samples, double rate);

/** A value as applied, for the summary and the listing's ranges: up to six significant digits,
    without trailing zeros ("18.5", "33.3", "-4", "0.25"). */
juce::String applied (double value);
} // namespace NumberText
