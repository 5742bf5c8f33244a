// How the Audio Unit presents the processor's parameters: information records, host values,
// value names and the text/value conversions.

#include "FakeAUHost.h"

#include <gtest/gtest.h>

namespace
{
// Reads one parameter's information record and hands the status back through the reference, so
// callers can test failing requests too. The record starts zeroed, so whatever a failing call
// leaves in it is still defined.
AudioUnitParameterInfo infoOf (FakeAUHost& host, AudioUnitParameterID id, OSStatus& status, AudioUnitScope scope = kAudioUnitScope_Global)
{
    AudioUnitParameterInfo info {};
    UInt32 size = sizeof (info);
    status = AudioUnitGetProperty (host.unit(), kAudioUnitProperty_ParameterInfo, scope, id, &info, &size);
    return info;
}

// Copies a Core Foundation string into a JUCE string through its UTF-8 pointer. The Core
// Foundation string is not released here; each caller releases it after the copy.
juce::String textOf (CFStringRef string)
{
    return juce::String::fromUTF8 (CFStringGetCStringPtr (string, kCFStringEncodingUTF8));
}

/** The value names of a parameter, or the status. */
OSStatus valueNames (FakeAUHost& host, AudioUnitParameterID id, juce::StringArray& names, AudioUnitScope scope = kAudioUnitScope_Global)
{
    CFArrayRef array = nullptr;
    UInt32 size = sizeof (array);
    // The property hands over a new array that the caller must release. The checks below require a
    // retain count of one on the array and on every string in it, so the single release at the end
    // frees all of them.
    const auto status = AudioUnitGetProperty (host.unit(), kAudioUnitProperty_ParameterValueStrings, scope, id, &array, &size);

    // Names are only appended, never cleared, so a caller that reads several parameters clears the
    // list in between.
    if (status == noErr && array != nullptr)
    {
        for (CFIndex i = 0; i < CFArrayGetCount (array); ++i)
        {
            auto string = static_cast<CFStringRef> (CFArrayGetValueAtIndex (array, i));
            EXPECT_EQ (CFGetRetainCount (string), 1) << "the array holds the only reference";
            names.add (textOf (string));
        }

        EXPECT_EQ (CFGetRetainCount (array), 1) << "the host owns the array";
        CFRelease (array);
    }

    return status;
}

OSStatus textOfValue (FakeAUHost& host, AudioUnitParameterID id, const float* value, juce::String& text, AudioUnitScope scope = kAudioUnitScope_Global)
{
    // The record carries the parameter ID and a pointer to the value. The element argument is 0
    // because the record names the parameter. A null value pointer asks for the text of the
    // current value, as a test below relies on.
    AudioUnitParameterStringFromValue record { id, value, nullptr };
    UInt32 size = sizeof (record);
    const auto status = AudioUnitGetProperty (host.unit(), kAudioUnitProperty_ParameterStringFromValue, scope, 0, &record, &size);

    if (status == noErr)
    {
        // The returned text belongs to the caller, so it is released once copied.
        EXPECT_EQ (CFGetRetainCount (record.outString), 1) << "the host owns the text";
        text = textOf (record.outString);
        CFRelease (record.outString);
    }

    return status;
}

OSStatus valueOfText (FakeAUHost& host, AudioUnitParameterID id, const char* text, float& value, AudioUnitScope scope = kAudioUnitScope_Global)
{
    auto string = CFStringCreateWithCString (kCFAllocatorDefault, text, kCFStringEncodingUTF8);
    // outValue starts at -1, so a call that never writes it leaves -1 in the result. The value is
    // copied out whatever the status, and the created string is released on every path.
    AudioUnitParameterValueFromString record { id, string, -1.0f };
    UInt32 size = sizeof (record);
    const auto status = AudioUnitGetProperty (host.unit(), kAudioUnitProperty_ParameterValueFromString, scope, 0, &record, &size);
    value = record.outValue;
    CFRelease (string);
    return status;
}
} // namespace

//==============================================================================
TEST (AudioUnitParameters, InformationOfEveryParameter)
{
    // One row per parameter, in ID order from 0 to 12. The minimum is 0 for all of them, so only
    // the maximum and the default vary.
    struct Case
    {
        const char* name;
        UInt32 unit;
        float maximum, defaultShown;
    };
    const Case cases[] = {
        { "Mix", kAudioUnitParameterUnit_Generic, 1.0f, 1.0f },
        { "HPF", kAudioUnitParameterUnit_Generic, 1.0f, 0.0f },
        { "Limit", kAudioUnitParameterUnit_Indexed, 2.0f, 0.0f },
        { "Compress", kAudioUnitParameterUnit_Indexed, 2.0f, 2.0f },
        { "Meter", kAudioUnitParameterUnit_Indexed, 2.0f, 1.0f },
        { "Gain", kAudioUnitParameterUnit_Indexed, 10.0f, 1.0f },
        { "Ratio", kAudioUnitParameterUnit_Indexed, 4.0f, 2.0f },
        { "Threshold", kAudioUnitParameterUnit_Indexed, 15.0f, 8.0f }, // 15 x (8/15 in single precision) is exactly 8
        { "Compress Recovery", kAudioUnitParameterUnit_Indexed, 4.0f, 4.0f },
        { "Limit Level", kAudioUnitParameterUnit_Indexed, 16.0f, 8.0f },
        { "Limit Recovery", kAudioUnitParameterUnit_Indexed, 3.0f, 3.0f },
        { "Bypass", kAudioUnitParameterUnit_Indexed, 1.0f, 0.0f },
        { "Ext SideChain", kAudioUnitParameterUnit_Indexed, 1.0f, 1.0f },
    };

    FakeAUHost host;
    UInt32 size = 0;
    bool writable = true;
    ASSERT_EQ (host.propertyInfo (kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, size, writable), noErr);
    // The list's size is in bytes: 13 IDs of sizeof (AudioUnitParameterID) each.
    ASSERT_EQ (size, 13 * sizeof (AudioUnitParameterID));

    // IDs run 0 to 12 in order, so cases[id] is the row for that ID.
    for (AudioUnitParameterID id = 0; id < 13; ++id)
    {
        const auto& c = cases[id];
        OSStatus status = -1;
        const auto info = infoOf (host, id, status);
        ASSERT_EQ (status, noErr) << c.name;

        // Readable, writable, a name string the host releases, values with strings.
        EXPECT_EQ (info.flags, 0xC8200010u) << c.name;
        EXPECT_STREQ (info.name, c.name);
        EXPECT_EQ (textOf (info.cfNameString), c.name);
        // The name string comes with one reference that passes to the host, which is why the test
        // releases it after comparing.
        EXPECT_EQ (CFGetRetainCount (info.cfNameString), 1) << "the host releases the name";
        CFRelease (info.cfNameString);

        EXPECT_EQ (info.unit, c.unit) << c.name;
        EXPECT_EQ (info.minValue, 0.0f) << c.name;
        EXPECT_EQ (info.maxValue, c.maximum) << c.name;
        // A stepped parameter's default is shown as a step number, not as a normalised value.
        // Ratio's default is step 2 of 0..4, and Limit Level's is 8 of 0..16.
        EXPECT_EQ (info.defaultValue, c.defaultShown) << c.name;
    }
}

TEST (AudioUnitParameters, InformationOutsideTheGlobalParametersFails)
{
    FakeAUHost host;
    // 13 is one past the last ID, and -1 wraps to the largest UInt32. The input and output scopes
    // are refused even for IDs that exist globally.
    const std::pair<AudioUnitScope, AudioUnitParameterID> requests[] = {
        { kAudioUnitScope_Global, 13 },
        { kAudioUnitScope_Global, (AudioUnitParameterID) -1 },
        { kAudioUnitScope_Input, 0 },
        { kAudioUnitScope_Output, 7 },
    };

    for (const auto& [scope, id] : requests)
    {
        OSStatus status = noErr;
        infoOf (host, id, status, scope);
        // The ID is printed signed so that the wrapped ID reads as -1 in a failure message.
        EXPECT_EQ (status, kAudioUnitErr_InvalidParameter) << "scope " << scope << ", ID " << (SInt32) id;
    }
}

TEST (AudioUnitParameters, HostValuesAreStepNumbersOrZeroToOne)
{
    // Host value = normalised value x (steps - 1) for a stepped parameter, x 1 for a continuous
    // one, in both directions, neither rounded nor clamped on the way.
    struct Case
    {
        AudioUnitParameterID id;
        float hostValue, normalised;
    };
    // Worked numbers for the existing rule. Compress Recovery has 5 steps (maximum 4), so host 3
    // gives 3/4 = 0.75. Limit Level has 17 steps, so host 4 gives 4/16 = 0.25. Mix and HPF pass
    // through unchanged.
    const Case cases[] = {
        { 8, 3.0f, 0.75f }, // Compress Recovery step 3
        { 8, 4.0f, 1.0f },
        { 7, 15.0f, 1.0f }, // Threshold's last step
        { 9, 4.0f, 0.25f }, // Limit Level
        { 0, 0.25f, 0.25f }, // Mix
        { 1, 0.5f, 0.5f }, // HPF
        { 11, 1.0f, 1.0f }, // Bypass
    };

    FakeAUHost host;

    for (const auto& c : cases)
    {
        ASSERT_EQ (host.setParameter (c.id, c.hostValue), noErr);
        // The normalised value is read straight from the processor's parameter at the same index,
        // so parameter IDs and processor indices must coincide.
        EXPECT_FLOAT_EQ (host.processor().getParameters()[(int) c.id]->getValue(), c.normalised) << "ID " << c.id;

        float readBack = -1.0f;
        // Reading back goes the other way (normalised x (steps - 1)) and must return exactly the
        // host value written.
        ASSERT_EQ (host.getParameter (c.id, readBack), noErr);
        EXPECT_FLOAT_EQ (readBack, c.hostValue) << "ID " << c.id;
    }
}

TEST (AudioUnitParameters, OtherScopesUseTheElementStore)
{
    FakeAUHost host;
    const auto before = host.processor().getParameters()[5]->getValue();

    // In the input scope, element 1 keeps its own value apart from the processor, so writing there
    // leaves the processor's parameter as it was before.
    EXPECT_EQ (host.setParameter (5, 0.3f, kAudioUnitScope_Input, 1), noErr);
    float value = 0.0f;
    EXPECT_EQ (host.getParameter (5, value, kAudioUnitScope_Input, 1), noErr);
    EXPECT_EQ (value, 0.3f);
    EXPECT_EQ (host.processor().getParameters()[5]->getValue(), before) << "the processor is not touched";

    // Only these elements are tried: input element 2 and output element 1 are both refused.
    EXPECT_EQ (host.setParameter (5, 0.3f, kAudioUnitScope_Input, 2), kAudioUnitErr_InvalidElement);
    EXPECT_EQ (host.setParameter (5, 0.3f, kAudioUnitScope_Output, 1), kAudioUnitErr_InvalidElement);
    // ID 6 was never written in that scope, so reading it fails instead of returning a default.
    EXPECT_EQ (host.getParameter (6, value, kAudioUnitScope_Input, 1), kAudioUnitErr_InvalidParameter) << "never stored";
}

TEST (AudioUnitParameters, ValueNamesOfSteppedParameters)
{
    FakeAUHost host;
    juce::StringArray names;

    // Limit (ID 2) has maximum 2, so it has three names, one per step.
    ASSERT_EQ (valueNames (host, 2, names), noErr);
    EXPECT_EQ (names, juce::StringArray ({ "Off", "Slow", "Fast" }));

    // Gain: the eleven texts at 0, 0.1, ..., 1.0 (the division in single precision).
    names.clear();
    ASSERT_EQ (valueNames (host, 5, names), noErr);
    ASSERT_EQ (names.size(), 11);
    auto* gain = host.processor().getParameters()[5];

    // Step k of Gain sits at normalised k/10. The division is done in float so that the texts
    // compared are taken at the same positions the unit uses.
    for (int k = 0; k < 11; ++k)
        EXPECT_EQ (names[k], gain->getText ((float) k / 10.0f, 0)) << k;

    EXPECT_EQ (names[0], "0dB");
    EXPECT_EQ (names[10], "20dB");

    // Every stepped parameter has one name per step.
    const int steps[] = { 0, 0, 3, 3, 3, 11, 5, 16, 5, 17, 4, 2, 2 };

    // Each count is the parameter's maximum in the information table plus one. For example, Limit
    // Level's maximum 16 gives 17 names.
    for (AudioUnitParameterID id = 2; id < 13; ++id)
    {
        // Cleared on every pass because valueNames appends.
        names.clear();
        EXPECT_EQ (valueNames (host, id, names), noErr) << id;
        EXPECT_EQ (names.size(), steps[id]) << id;
    }

    // Mix and HPF are continuous: no names; nor outside the global scope or the parameters.
    for (const auto id : { 0u, 1u, 13u })
        EXPECT_EQ (valueNames (host, id, names), kAudioUnitErr_InvalidProperty) << id;

    // The input scope is refused even for a parameter that has names globally.
    EXPECT_EQ (valueNames (host, 2, names, kAudioUnitScope_Input), kAudioUnitErr_InvalidProperty);

    // A host that only asks whether names exist.
    EXPECT_EQ (AudioUnitGetProperty (host.unit(), kAudioUnitProperty_ParameterValueStrings, kAudioUnitScope_Global, 2, nullptr, nullptr), noErr);
}

TEST (AudioUnitParameters, TextsAndValuesConvertBothWays)
{
    FakeAUHost host;
    juce::String text;
    float value = 0.0f;

    // Ratio's step 2 and back.
    const float two = 2.0f;
    // Ratio's host value 2 is step 2 of 5 steps, normalised 2/4 = 0.5. That is why the expected
    // text is the parameter's text at 0.5.
    ASSERT_EQ (textOfValue (host, 6, &two, text), noErr);
    EXPECT_EQ (text, host.processor().getParameters()[6]->getText (0.5f, 0));
    // Parsing the text must give back the host value, 2, not the normalised 0.5.
    ASSERT_EQ (valueOfText (host, 6, text.toRawUTF8(), value), noErr);
    EXPECT_EQ (value, 2.0f);

    // Every step of every stepped parameter comes back as itself.
    for (AudioUnitParameterID id = 2; id < 13; ++id)
    {
        // The step counts come from the processor itself, so this loop follows the parameters even
        // if the table above falls out of step with them.
        const auto steps = host.processor().getParameters()[(int) id]->getNumSteps();

        for (int k = 0; k < steps; ++k)
        {
            // A stepped parameter's host value for step k is simply k.
            const auto step = (float) k;
            ASSERT_EQ (textOfValue (host, id, &step, text), noErr);
            ASSERT_EQ (valueOfText (host, id, text.toRawUTF8(), value), noErr);
            EXPECT_EQ (value, step) << "ID " << id << ", \"" << text << "\"";
        }
    }

    // A continuous parameter's text is that of the normalised value itself.
    const float mix = 0.66f;
    // Mix is continuous, so host value 0.66 is also the normalised value, and its text is 66%.
    ASSERT_EQ (textOfValue (host, 0, &mix, text), noErr);
    EXPECT_EQ (text, "66%");

    // Without a value, the current one.
    ASSERT_EQ (host.setParameter (3, 0.0f), noErr);
    // Parameter 3 was just set to 0, so the current value's text must equal the parameter's text
    // at 0.
    ASSERT_EQ (textOfValue (host, 3, nullptr, text), noErr);
    EXPECT_EQ (text, host.processor().getParameters()[3]->getText (0.0f, 0));

    // No parameter object: the number itself.
    const float number = 2.5f;
    // ID 40 has no parameter object, so the text is the plain number. Parsing reads the leading
    // number and still succeeds with trailing words after it.
    ASSERT_EQ (textOfValue (host, 40, &number, text), noErr);
    EXPECT_EQ (text, "2.5");
    ASSERT_EQ (valueOfText (host, 40, "3.25 units", value), noErr);
    EXPECT_EQ (value, 3.25f);
}

TEST (AudioUnitParameters, ConversionPropertiesRefuseMissingRecordsAndOtherScopes)
{
    FakeAUHost host;
    juce::String text;
    float value = 0.0f;
    const float one = 1.0f;

    // A null record with a null size is refused for both conversion properties. This differs from
    // the value-strings property, which accepts that query.
    for (const auto id : { kAudioUnitProperty_ParameterStringFromValue, kAudioUnitProperty_ParameterValueFromString })
        EXPECT_EQ (AudioUnitGetProperty (host.unit(), id, kAudioUnitScope_Global, 0, nullptr, nullptr), kAudioUnitErr_InvalidProperty) << id;

    EXPECT_EQ (textOfValue (host, 2, &one, text, kAudioUnitScope_Input), kAudioUnitErr_InvalidProperty);
    EXPECT_EQ (valueOfText (host, 2, "Slow", value, kAudioUnitScope_Output), kAudioUnitErr_InvalidProperty);

    // A record whose string is null is refused rather than parsed.
    AudioUnitParameterValueFromString noText { 2, nullptr, 0.0f };
    EXPECT_EQ (AudioUnitGetProperty (host.unit(), kAudioUnitProperty_ParameterValueFromString, kAudioUnitScope_Global, 0, &noText, nullptr), kAudioUnitErr_InvalidProperty);
}
