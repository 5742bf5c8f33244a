// The unit's parameter presentation: a parameter with a step count is an indexed parameter with
// values 0 ... steps - 1 named by its own texts, one without is a generic parameter from 0 to 1.

#include "JuceAU.h"

namespace
{
// A parameter reporting exactly this default step count is treated as continuous, the same as one
// with no steps.
const int continuous = juce::AudioProcessor::getDefaultNumParameterSteps();

// Steps of a parameter; a count of one or none is shown as continuous (its scale would be 0).
int stepsOf (const juce::AudioProcessorParameter* parameter)
{
    // A missing parameter (null) counts as continuous. For example, getNumSteps() of 5 gives an
    // indexed parameter with values 0 to 4, while 1 falls back to continuous.
    const auto steps = parameter != nullptr ? parameter->getNumSteps() : continuous;
    return steps >= 2 ? steps : continuous;
}

bool isStepped (int steps) noexcept
{
    return steps != continuous;
}

CFStringRef toCFString (const juce::String& text)
{
    return CFStringCreateWithCString (kCFAllocatorDefault, text.toRawUTF8(), kCFStringEncodingUTF8);
}
} // namespace

// Parameter IDs are plain indices into the processor's parameter list. With no processor, or an ID
// past the end, there is no parameter and the result is null.
juce::AudioProcessorParameter* JuceAU::parameterAt (AudioUnitParameterID id) const
{
    if (processor == nullptr || id >= (AudioUnitParameterID) processor->getParameters().size())
        return nullptr;

    return processor->getParameters()[(int) id];
}

// The factor between the parameter's normalized 0…1 value and the value the host sees. For
// example, 5 steps gives 4, so a normalized 0.5 is shown as 2. Continuous or missing parameters
// use 1.
float JuceAU::getScale (int index) const
{
    const auto steps = stepsOf (parameterAt ((AudioUnitParameterID) index));
    return isStepped (steps) ? (float) (steps - 1) : 1.0f;
}

OSStatus JuceAU::GetParameterInfo (AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& info)
{
    auto* parameter = parameterAt (id);

    if (scope != kAudioUnitScope_Global || parameter == nullptr)
        return kAudioUnitErr_InvalidParameter;

    info.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable
                 | kAudioUnitParameterFlag_HasCFNameString | kAudioUnitParameterFlag_ValuesHaveStrings;

    const auto name = parameter->getName (512);

    // Unnamed or non-automatable parameters are flagged NonRealTime.
    if (name.isEmpty() || ! parameter->isAutomatable())
        info.flags |= kAudioUnitParameterFlag_NonRealTime;

    if (parameter->isMetaParameter())
        info.flags |= kAudioUnitParameterFlag_IsGlobalMeta;

    // The host releases the name string.
    info.cfNameString = toCFString (name);
    info.flags |= kAudioUnitParameterFlag_HasCFNameString | kAudioUnitParameterFlag_CFNameRelease;
    // The C name array gets a copy truncated to its fixed size.
    name.copyToUTF8 (info.name, sizeof (info.name));

    const auto steps = stepsOf (parameter);
    info.minValue = 0.0f;

    if (isStepped (steps))
    {
        info.unit = kAudioUnitParameterUnit_Indexed;
        info.maxValue = (float) (steps - 1);
        // The normalized default is scaled like any value. With 5 steps and a default of 0.5, the
        // host sees 2.
        info.defaultValue = (float) (steps - 1) * parameter->getDefaultValue();
    }
    else
    {
        info.unit = kAudioUnitParameterUnit_Generic;
        info.maxValue = 1.0f;
        info.defaultValue = parameter->getDefaultValue();
    }

    return noErr;
}

OSStatus JuceAU::GetParameter (AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element, AudioUnitParameterValue& outValue)
{
    // Non-global scopes, or no processor, use the values the base class stores in its elements.
    if (scope != kAudioUnitScope_Global || processor == nullptr)
        return JuceAUBaseClass::GetParameter (id, scope, element, outValue);

    auto* parameter = parameterAt (id);
    // An unknown ID inside the global scope reads as 0.
    outValue = (parameter != nullptr ? parameter->getValue() : 0.0f) * getScale ((int) id);
    return noErr;
}

OSStatus JuceAU::SetParameter (AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element, AudioUnitParameterValue value, UInt32 bufferOffsetInFrames)
{
    if (scope != kAudioUnitScope_Global || processor == nullptr)
        return JuceAUBaseClass::SetParameter (id, scope, element, value, bufferOffsetInFrames);

    // Neither rounded nor clamped here: the parameter decides what a value between steps means.
    processor->setParameter ((int) id, value / getScale ((int) id));
    return noErr;
}

OSStatus JuceAU::GetParameterValueStrings (AudioUnitScope scope, AudioUnitParameterID id, CFArrayRef* outStrings)
{
    auto* parameter = parameterAt (id);

    if (scope != kAudioUnitScope_Global || parameter == nullptr)
        return kAudioUnitErr_InvalidProperty;

    const auto steps = stepsOf (parameter);

    // Only indexed parameters have a value-string list. Continuous ones report the property as
    // invalid.
    if (! isStepped (steps))
        return kAudioUnitErr_InvalidProperty;

    // A null destination only asks whether strings exist.
    if (outStrings == nullptr)
        return noErr;

    juce::Array<const void*> names;

    // Each index k is named by the parameter's text at k / (steps - 1). With 3 steps, those are
    // the texts at 0, 0.5 and 1.
    for (int k = 0; k < steps; ++k)
        names.add (toCFString (parameter->getText ((float) k / (float) (steps - 1), 0)));

    *outStrings = CFArrayCreate (kCFAllocatorDefault, names.getRawDataPointer(), names.size(), &kCFTypeArrayCallBacks);

    // The array holds its own references.
    for (auto* name : names)
        CFRelease (name);

    return noErr;
}

OSStatus JuceAU::getStringFromValue (AudioUnitParameterStringFromValue* record) const
{
    if (record == nullptr || processor == nullptr)
        return kAudioUnitErr_InvalidProperty;

    auto* parameter = parameterAt (record->inParamID);
    // For an unknown ID the scale is 1, so the number itself is formatted.
    const auto scale = getScale ((int) record->inParamID);

    // Without a value the host asks for the text of the current one.
    const auto value = record->inValue != nullptr ? *record->inValue
                                                  : (parameter != nullptr ? parameter->getValue() * scale : 0.0f);

    // The host value is turned back to normalized before asking the parameter for its text.
    const auto text = parameter != nullptr ? parameter->getText (value / scale, 0) : juce::String (value);
    record->outString = toCFString (text);
    return noErr;
}

OSStatus JuceAU::getValueFromString (AudioUnitParameterValueFromString* record) const
{
    if (record == nullptr || record->inString == nullptr || processor == nullptr)
        return kAudioUnitErr_InvalidProperty;

    const auto text = juce::String::fromUTF8 (CFStringGetCStringPtr (record->inString, kCFStringEncodingUTF8));

    if (auto* parameter = parameterAt (record->inParamID))
        record->outValue = getScale ((int) record->inParamID) * parameter->getValueForText (text);
    else
        record->outValue = text.getFloatValue();

    return noErr;
}
