/*
 * Provides the host's calls on an open instance. Each call looks up its selector through the
 * instance's plug-in interface and invokes that entry with the plug-in record as self, passing its
 * arguments on unchanged. A null handle, an instance without a plug-in, or a selector the unit
 * lacks gives kAudio_ParamError without calling anything. AUInputElement::PullInput reaches a
 * connected unit through AudioUnitRender.
 */
#include "AudioUnitAPI.h"

namespace
{
// The instance's entry for a selector, cast to its signature; null when the unit lacks it.
template <typename Function>
Function lookUp (AudioUnit unit, SInt16 selector) noexcept
{
    // A null plugIn means the instance is not open; ComponentEntryDispatch leaves it null after a
    // failed open or a close.
    if (unit == nullptr || unit->plugIn == nullptr)
        return nullptr;

    // Lookup returns the generic variadic type, so the entry is cast to the exact signature the
    // caller names.
    return reinterpret_cast<Function> (unit->plugIn->Lookup (selector));
}

// Calls the entry for a selector with the instance's plug-in record as self.
template <typename... Args>
OSStatus call (AudioUnit unit, SInt16 selector, Args... args)
{
    using Function = OSStatus (*) (void*, Args...);

    // The signature is built from the deduced argument types, so each call must pass exactly the
    // entry's parameter types: a Float32 value stays a Float32 and is not promoted.
    if (auto function = lookUp<Function> (unit, selector))
        return function (unit->plugIn, args...);

    // A missing entry gives the same code as a null handle.
    return kAudio_ParamError;
}
} // namespace

// Initialize and Uninitialize pass no arguments besides self.
OSStatus AudioUnitInitialize (AudioUnit unit) { return call (unit, kAudioUnitInitializeSelect); }
OSStatus AudioUnitUninitialize (AudioUnit unit) { return call (unit, kAudioUnitUninitializeSelect); }

OSStatus AudioUnitGetPropertyInfo (AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, UInt32* outDataSize, Boolean* outWritable)
{
    return call (unit, kAudioUnitGetPropertyInfoSelect, id, scope, element, outDataSize, outWritable);
}

OSStatus AudioUnitGetProperty (AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* outData, UInt32* ioDataSize)
{
    return call (unit, kAudioUnitGetPropertySelect, id, scope, element, outData, ioDataSize);
}

OSStatus AudioUnitSetProperty (AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* inData, UInt32 inDataSize)
{
    return call (unit, kAudioUnitSetPropertySelect, id, scope, element, inData, inDataSize);
}

OSStatus AudioUnitGetParameter (AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element, AudioUnitParameterValue* outValue)
{
    return call (unit, kAudioUnitGetParameterSelect, id, scope, element, outValue);
}

OSStatus AudioUnitSetParameter (AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element, AudioUnitParameterValue value, UInt32 bufferOffsetInFrames)
{
    return call (unit, kAudioUnitSetParameterSelect, id, scope, element, value, bufferOffsetInFrames);
}

OSStatus AudioUnitReset (AudioUnit unit, AudioUnitScope scope, AudioUnitElement element)
{
    // Reset passes only the scope and the element.
    return call (unit, kAudioUnitResetSelect, scope, element);
}

OSStatus AudioUnitAddPropertyListener (AudioUnit unit, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* refCon)
{
    return call (unit, kAudioUnitAddPropertyListenerSelect, id, proc, refCon);
}

OSStatus AudioUnitRemovePropertyListenerWithUserData (AudioUnit unit, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* refCon)
{
    return call (unit, kAudioUnitRemovePropertyListenerWithUserDataSelect, id, proc, refCon);
}

OSStatus AudioUnitRender (AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber, UInt32 inNumberFrames, AudioBufferList* ioData)
{
    // The bus argument picks the output to render; PullInput passes the stored source output
    // number here.
    return call (unit, kAudioUnitRenderSelect, ioActionFlags, inTimeStamp, inOutputBusNumber, inNumberFrames, ioData);
}
