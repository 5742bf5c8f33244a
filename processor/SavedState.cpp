/*
 * Builds and parses the binary state block. write turns every parameter, the calibration in whole
 * dBu and the oversampling factor into attributes of one XML element, then writes that single-line
 * text between a header of magic and length and a trailing zero byte; the length is patched in
 * once the text size is known. read walks the same layout back and checks, in order, the magic,
 * the length, an early zero byte, size and UTF-8 validity, the element count, a clean parse and
 * the root tag, returning nothing at the first failure. Values that pass are taken as written,
 * missing ones take the defaults, and an out-of-range calibration or factor takes the setting
 * default.
 */
#include "SavedState.h"

#include "OrvaneK77RData.h"

#include <charconv>
#include <cmath>

namespace SavedState
{
namespace
{
    constexpr juce::uint32 magic = 0x21324356; // "VC2!" little-endian

    // Attribute names in parameter index order; read looks values up by these names, so a state
    // written under one order or spelling reads back wrong under another.
    constexpr const char* keys[numParameters] = {
        "Mix",
        "HPF",
        "Limit",
        "Compress",
        "MeterMode",
        "GainMakeUp",
        "CompRatio",
        "CompThreshold",
        "CompRecovery",
        "LimitLevel",
        "LimitRecovery",
        "Bypass",
        "ExtSidechain",
    };

    // A state of this plug-in is one empty element of a few hundred bytes. Anything much larger,
    // or with many elements, is not ours; refusing it early also keeps the XML reader's
    // recursion shallow on hostile input.
    constexpr int maxTextLength = 1 << 16;
    // read counts every '<' character, so closing tags and comments count against this limit too.
    constexpr int maxElements = 64;
} // namespace

const char* parameterKey (int index) noexcept
{
    // Any index outside 0 ... numParameters - 1, negative ones included, yields an empty string
    // and never a null pointer.
    return juce::isPositiveAndBelow (index, numParameters) ? keys[index] : "";
}

juce::String formatNumber (double value)
{
    char text[64];
    // General format with precision 20 behaves like %.20g: 0.1f widened to double gives
    // 0.10000000149011611938, and 22.0 gives 22. Sixty-four bytes hold 20 digits, sign, point and
    // exponent, so the text always fits.
    const auto result = std::to_chars (text, text + sizeof (text), value, std::chars_format::general, 20);
    // to_chars writes no terminating zero, so the length comes from the returned end pointer.
    return juce::String (text, (size_t) (result.ptr - text));
}

double calibrationDbuForGain (double calibrationGain) noexcept
{
    // The negated test sends NaN, zero and negative gains to the -100 floor.
    if (! (calibrationGain > 0.0))
        return -100.0;

    // A gain ten times the reference gives 20.0 here.
    const auto dbu = 20.0 * std::log10 (calibrationGain / OrvaneK77RData::calibrationReference);

    if (! (dbu > -100.0))
        return -100.0;

    // Rounds half up to whole dBu: 21.5 gives 22, and -0.5 gives 0.
    return std::floor (dbu + 0.5);
}

juce::MemoryBlock write (const juce::String& version, const std::array<float, numParameters>& parameters, double calibrationGain, int oversampling)
{
    juce::XmlElement element (tagName);
    element.setAttribute ("Version", version);

    for (int i = 0; i < numParameters; ++i)
        element.setAttribute (keys[i], formatNumber ((double) parameters[(size_t) i]));

    // Only the whole-dBu value is stored, not the gain, so a gain outside 16 ... 24 dBu reads back
    // as the default.
    element.setAttribute ("Calibration", formatNumber (calibrationDbuForGain (calibrationGain)));
    element.setAttribute ("Oversampling", juce::String (oversampling));

    juce::MemoryBlock block;

    {
        // The stream lives in its own scope because it sets the block to the written size only
        // when destroyed, and getSize below needs that size.
        juce::MemoryOutputStream out (block, false);
        out.writeInt ((int) magic);
        // Placeholder for the text length, filled in after the stream is closed.
        out.writeInt (0);
        element.writeTo (out, juce::XmlElement::TextFormat().singleLine().withoutHeader());
        out.writeByte (0);
    }

    // The length leaves out the 8 header bytes and the final zero: a 300-byte block stores 291.
    const auto length = (juce::uint32) block.getSize() - 9;
    // Overwrites the placeholder at offset 4 with the host's raw bytes, which the assertion below
    // requires to be little-endian.
    block.copyFrom (&length, 4, 4); // little-endian on every platform we build for
    static_assert (juce::ByteOrder::isBigEndian() == false, "the state length is little-endian");

    return block;
}

std::optional<Values> read (const void* data, int sizeInBytes, const std::array<float, numParameters>& defaults)
{
    // Nine bytes are the 8-byte header plus at least one byte of text.
    if (data == nullptr || sizeInBytes < 9)
        return std::nullopt;

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return std::nullopt;

    // A stored length above INT_MAX turns negative in this cast and is refused by the check below.
    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length <= 0)
        return std::nullopt;

    // The stored length and the bytes present can differ: a 100-byte block claiming 500 gives 92
    // bytes to scan.
    auto textLength = juce::jmin (sizeInBytes - 8, length);

    // A zero byte ends the text early.
    for (int i = 0; i < textLength; ++i)
    {
        // In a block from write the zero lies just past the stated length, so this scan finds it
        // only in shorter or altered blocks.
        if (bytes[8 + i] == 0)
        {
            textLength = i;
            break;
        }
    }

    // A zero byte right after the header leaves a length of 0 and is refused here.
    if (textLength <= 0 || textLength > maxTextLength
        || ! juce::CharPointer_UTF8::isValidString (bytes + 8, textLength))
        return std::nullopt;

    const auto text = juce::String::fromUTF8 (bytes + 8, textLength);

    // The length difference after removing '<' counts them: text with 65 of them is refused, and
    // so is text with none.
    if (text.indexOfChar ('<') < 0 || text.length() - text.removeCharacters ("<").length() > maxElements)
        return std::nullopt;

    // A text the parser had to repair (a truncated state, for one) is not taken.
    juce::XmlDocument document (text);
    // The element is read before the parse error is checked, since the error is only set by
    // parsing.
    const auto element = document.getDocumentElement();

    // The trailing '>' test refuses text cut off after the root's attributes even if the parser
    // made an element of it; the tag compares without regard to case.
    if (element == nullptr || document.getLastParseError().isNotEmpty() || ! text.trimEnd().endsWithChar ('>')
        || ! element->getTagName().equalsIgnoreCase (tagName))
        return std::nullopt;

    Values values;

    for (int i = 0; i < numParameters; ++i)
    {
        // Values are narrowed to float and not range-checked here.
        values.parameters[(size_t) i] = element->hasAttribute (keys[i])
                                            ? (float) element->getStringAttribute (keys[i]).getDoubleValue()
                                            : defaults[(size_t) i];
    }

    const auto calibration = element->hasAttribute ("Calibration")
                                 ? element->getStringAttribute ("Calibration").getDoubleValue()
                                 : SettingRanges::defaultCalibrationDbu;
    // Calibration 30, or -100 from a zero gain at writing, reads back as 22.
    values.calibrationDbu = SettingRanges::isCalibration (calibration) ? calibration : SettingRanges::defaultCalibrationDbu;

    const auto factor = element->hasAttribute ("Oversampling")
                            ? element->getStringAttribute ("Oversampling").getIntValue()
                            : SettingRanges::defaultOversampling;
    values.oversampling = SettingRanges::isOversampling (factor) ? factor : SettingRanges::defaultOversampling;

    return values;
}
} // namespace SavedState
