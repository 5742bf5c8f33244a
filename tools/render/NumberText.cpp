/*
 * Each number is scanned by hand to check the whole text, and only the accepted digits are handed
 * to the framework's conversion.
 */
#include "NumberText.h"

#include <charconv>

namespace NumberText
{
std::optional<double> decimal (const juce::String& text, const juce::String& unit)
{
    auto p = text.getCharPointer();
    const auto start = p;

    if (*p == '+' || *p == '-')
        ++p;

    int digits = 0;

    while (p.isDigit())
        ++p, ++digits;

    if (*p == '.')
        for (++p; p.isDigit(); ++p)
            ++digits;

    // Digits on either side of the point count, so ".5" and "5." are read but "." or "-" alone is
    // refused.
    if (digits == 0)
        return std::nullopt;

    const auto rest = juce::String (p).trimStart();

    // Trailing text must be the unit alone, in any case; with no unit given, any trailing text
    // refuses.
    if (rest.isNotEmpty() && (unit.isEmpty() || ! rest.equalsIgnoreCase (unit)))
        return std::nullopt;

    return juce::String (start, p).getDoubleValue();
}

std::optional<int> whole (const juce::String& text)
{
    // Nine digits at most keeps every accepted value, up to 999999999, within int.
    if (text.isEmpty() || text.length() > 9 || ! text.containsOnly ("0123456789"))
        return std::nullopt;

    return text.getIntValue();
}

juce::String seconds (juce::int64 samples, double rate)
{
    return juce::String ((double) samples / rate, 2) + " s";
}

juce::String applied (double value)
{
    char digits[32];
    // Precision 6 in general format drops trailing zeros: 0.25 gives "0.25", 100.0 gives "100".
    const auto end = std::to_chars (digits, digits + sizeof (digits), value, std::chars_format::general, 6).ptr;
    return juce::String (digits, (size_t) (end - digits));
}
} // namespace NumberText
