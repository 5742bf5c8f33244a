/*
 * Implements an Audio Unit base that keeps global, input and output scopes of elements and serves
 * the host's property, parameter, lifecycle and render calls. Each host entry point runs inside
 * dispatch, so the OSStatus values thrown by scope and format lookups come back to the host as
 * return codes. A fixed set of properties is handled here, and all others go to the virtual
 * GetPropertyInfo, GetProperty and SetProperty, whose defaults reject them. DoInitialize calls
 * Initialize and then gives every input and output a buffer sized by maxFramesPerSlice, which can
 * only be changed while uninitialized. DoRender requires that state and binds the host's buffer
 * list to one output element for the call. Successful changes notify registered listeners through
 * PropertyChanged.
 */
#include "AUBase.h"

#include <algorithm>
#include <cstring>

namespace
{
// Runs one operation for the host: a status it throws is returned, anything else thrown is -1.
template <typename Operation>
OSStatus dispatch (Operation&& operation) noexcept
{
    try
    {
        // GetScope and GetStreamFormat report failures by throwing an OSStatus. An unknown scope,
        // for example, reaches the host as kAudioUnitErr_InvalidScope.
        return operation();
    }
    catch (OSStatus status)
    {
        return status;
    }
    catch (...)
    {
        return -1;
    }
}

// Formats the stand-in renders: linear PCM in packed native 32-bit floats, interleaved or not.
bool isValidFormat (const AudioStreamBasicDescription& f) noexcept
{
    // Each frame holds one 4-byte float per channel when interleaved, or one float per buffer when
    // not. Interleaved stereo must therefore declare 8 bytes per frame and per packet, and
    // non-interleaved any channel count declares 4.
    const auto nonInterleaved = (f.mFormatFlags & kAudioFormatFlagIsNonInterleaved) != 0;
    const auto bytesPerFrame = nonInterleaved ? 4u : 4u * f.mChannelsPerFrame;

    // Apart from the non-interleaved bit, the flags must equal native packed float exactly.
    // Channels must be 1 to 64, and the sample rate must be positive.
    return f.mFormatID == kAudioFormatLinearPCM
           && (f.mFormatFlags & ~kAudioFormatFlagIsNonInterleaved) == kAudioFormatFlagsNativeFloatPacked
           && f.mBitsPerChannel == 32 && f.mFramesPerPacket == 1 && f.mChannelsPerFrame >= 1 && f.mChannelsPerFrame <= 64
           && f.mBytesPerFrame == bytesPerFrame && f.mBytesPerPacket == bytesPerFrame && f.mSampleRate > 0.0;
}

template <typename Value>
OSStatus copyOut (void* outData, const Value& value)
{
    // Copies the raw bytes of value. The caller's buffer must hold sizeof (Value), and a null
    // buffer gives kAudio_ParamError.
    if (outData == nullptr)
        return kAudio_ParamError;

    std::memcpy (outData, &value, sizeof (Value));
    return noErr;
}
} // namespace

//==============================================================================
AUBase::AUBase (AudioComponentInstance instance, UInt32 numInputElements, UInt32 numOutputElements, UInt32)
    : ComponentBase (instance), numInputs (numInputElements), numOutputs (numOutputElements)
{
    // Only the global scope gets its element at construction. Input and output elements wait for
    // CreateElements.
    globalScope.AddElement (std::make_unique<AUElement> (*this));
}

AUBase::~AUBase() = default;

void AUBase::CreateElements()
{
    // Elements are added only to an empty scope, so repeated calls never duplicate them. The
    // counts are those given to the constructor.
    if (inputScope.GetNumberOfElements() == 0)
        for (UInt32 i = 0; i < numInputs; ++i)
            inputScope.AddElement (std::make_unique<AUInputElement> (*this));

    if (outputScope.GetNumberOfElements() == 0)
        for (UInt32 i = 0; i < numOutputs; ++i)
            outputScope.AddElement (std::make_unique<AUOutputElement> (*this));
}

AUScope& AUBase::GetScope (AudioUnitScope scope)
{
    switch (scope)
    {
        case kAudioUnitScope_Global:
            return globalScope;
        case kAudioUnitScope_Input:
            return inputScope;
        case kAudioUnitScope_Output:
            return outputScope;
        default:
            throw (OSStatus) kAudioUnitErr_InvalidScope;
    }
}

// Only I/O elements carry a format. Any other element gives a thrown InvalidScope.
const AudioStreamBasicDescription& AUBase::GetStreamFormat (AudioUnitScope scope, AudioUnitElement element)
{
    if (auto* io = dynamic_cast<AUIOElement*> (GetElement (scope, element)))
        return io->GetStreamFormat();

    throw (OSStatus) kAudioUnitErr_InvalidScope;
}

//==============================================================================
OSStatus AUBase::DoInitialize()
{
    return dispatch ([&]
                     {
                         // A second initialization succeeds without calling Initialize again.
                         if (initialized.load())
                             return (OSStatus) noErr;

                         const auto status = Initialize();

                         // A failed Initialize leaves the unit uninitialized with no buffers
                         // allocated.
                         if (status != noErr)
                             return status;

                         // Every input and output gets buffers of its own for the largest render.
                         for (auto* scope : { &inputScope, &outputScope })
                             for (UInt32 i = 0; i < scope->GetNumberOfElements(); ++i)
                                 if (auto* io = scope->GetIOElement (i))
                                     io->AllocateBuffer (maxFramesPerSlice.load());

                         // Set after the buffers exist, because DoRender rejects every call until
                         // this flag is true.
                         initialized.store (true);
                         return (OSStatus) noErr; });
}

void AUBase::DoCleanup()
{
    // Cleanup on an uninitialized unit does nothing. Any status from Cleanup is discarded.
    dispatch ([&]
              {
                  if (initialized.load())
                  {
                      Cleanup();
                      // The flag is cleared before the buffers are released, matching the order
                      // DoInitialize uses to set it up.
                      initialized.store (false);

                      for (auto* scope : { &inputScope, &outputScope })
                          for (UInt32 i = 0; i < scope->GetNumberOfElements(); ++i)
                              if (auto* io = scope->GetIOElement (i))
                                  io->DeallocateBuffer();
                  }

                  return (OSStatus) noErr; });
}

OSStatus AUBase::DoReset (AudioUnitScope scope, AudioUnitElement element)
{
    return dispatch ([&]
                     { return Reset (scope, element); });
}

//==============================================================================
OSStatus AUBase::DispatchGetPropertyInfo (AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, UInt32* outDataSize, Boolean* outWritable)
{
    return dispatch ([&]
                     {
                         UInt32 size = 0;
                         Boolean writable = false;

                         switch (id)
                         {
                             case kAudioUnitProperty_MakeConnection:
                                 // The element lookup only validates the element number. Its
                                 // result is unused, and a failure inside it ends the call through
                                 // dispatch.
                                 GetElement (kAudioUnitScope_Input, element);
                                 size = sizeof (AudioUnitConnection);
                                 writable = true;
                                 break;
                             case kAudioUnitProperty_SetRenderCallback:
                                 GetElement (kAudioUnitScope_Input, element);
                                 size = sizeof (AURenderCallbackStruct);
                                 writable = true;
                                 break;
                             case kAudioUnitProperty_StreamFormat:
                                 // Validates the scope and element by throwing for non-I/O
                                 // elements. The format itself is not needed for its size.
                                 GetStreamFormat (scope, element);
                                 size = sizeof (AudioStreamBasicDescription);
                                 writable = true;
                                 break;
                             case kAudioUnitProperty_MaximumFramesPerSlice:
                                 size = sizeof (UInt32);
                                 writable = true;
                                 break;
                             case kAudioUnitProperty_SupportedNumChannels:
                             {
                                 const AUChannelInfo* info = nullptr;
                                 const auto count = SupportedNumChannels (&info);

                                 // When no channel table is supplied, the property is reported as
                                 // unsupported.
                                 if (count == 0)
                                     return (OSStatus) kAudioUnitErr_InvalidProperty;

                                 size = (UInt32) sizeof (AUChannelInfo) * count;
                                 break;
                             }
                             case kAudioUnitProperty_ParameterList:
                                 // Four bytes per parameter ID in the global scope, so 10
                                 // parameters need 40 bytes. Other scopes report an empty list.
                                 size = (UInt32) sizeof (AudioUnitParameterID) * (scope == kAudioUnitScope_Global ? Globals()->GetNumberOfParameters() : 0u);
                                 break;
                             case kAudioUnitProperty_ParameterInfo:
                                 size = sizeof (AudioUnitParameterInfo);
                                 break;
                             case kAudioUnitProperty_ParameterValueStrings:
                                 size = sizeof (CFArrayRef);
                                 break;
                             default:
                             {
                                 const auto status = GetPropertyInfo (id, scope, element, size, writable);

                                 if (status != noErr)
                                     return status;
                             }
                         }

                         // Either output pointer may be null when the host wants only the other.
                         if (outDataSize != nullptr)
                             *outDataSize = size;

                         if (outWritable != nullptr)
                             *outWritable = writable;

                         return (OSStatus) noErr; });
}

OSStatus AUBase::DispatchGetProperty (AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* outData, UInt32*)
{
    // The size argument is ignored, so the caller's buffer must be as large as the one reported by
    // DispatchGetPropertyInfo.
    return dispatch ([&]
                     {
                         switch (id)
                         {
                             case kAudioUnitProperty_StreamFormat:
                                 return copyOut (outData, GetStreamFormat (scope, element));
                             case kAudioUnitProperty_MaximumFramesPerSlice:
                                 return copyOut (outData, maxFramesPerSlice.load());
                             case kAudioUnitProperty_SupportedNumChannels:
                             {
                                 const AUChannelInfo* info = nullptr;
                                 const auto count = SupportedNumChannels (&info);

                                 if (count == 0 || info == nullptr)
                                     return (OSStatus) kAudioUnitErr_InvalidProperty;

                                 if (outData == nullptr)
                                     return (OSStatus) kAudio_ParamError;

                                 // Copies the whole table returned by SupportedNumChannels, count
                                 // entries long.
                                 std::memcpy (outData, info, sizeof (AUChannelInfo) * count);
                                 return (OSStatus) noErr;
                             }
                             case kAudioUnitProperty_ParameterList:
                             {
                                 // Matches the zero size reported for non-global scopes: nothing
                                 // is written.
                                 if (scope != kAudioUnitScope_Global)
                                     return (OSStatus) noErr;

                                 if (outData == nullptr)
                                     return (OSStatus) kAudio_ParamError;

                                 auto* ids = static_cast<AudioUnitParameterID*> (outData);

                                 // IDs run consecutively from 0, one per global parameter.
                                 for (UInt32 i = 0; i < Globals()->GetNumberOfParameters(); ++i)
                                     ids[i] = i;

                                 return (OSStatus) noErr;
                             }
                             case kAudioUnitProperty_ParameterInfo:
                             {
                                 if (outData == nullptr)
                                     return (OSStatus) kAudio_ParamError;

                                 AudioUnitParameterInfo info {};
                                 // For this property the element argument carries the parameter
                                 // ID.
                                 const auto status = GetParameterInfo (scope, element, info);

                                 // On failure the caller's buffer is left untouched.
                                 if (status == noErr)
                                     std::memcpy (outData, &info, sizeof (info));

                                 return status;
                             }
                             case kAudioUnitProperty_ParameterValueStrings:
                                 // The element again carries the parameter ID. A null outData is
                                 // passed through to the virtual.
                                 return GetParameterValueStrings (scope, element, static_cast<CFArrayRef*> (outData));
                             default:
                                 return GetProperty (id, scope, element, outData);
                         } });
}

OSStatus AUBase::DispatchSetProperty (AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* inData, UInt32 inDataSize)
{
    return dispatch ([&]
                     {
                         switch (id)
                         {
                             case kAudioUnitProperty_MakeConnection:
                             case kAudioUnitProperty_SetRenderCallback:
                                 return setRenderSource (id, scope, element, inData, inDataSize);
                             case kAudioUnitProperty_StreamFormat:
                                 return setStreamFormatProperty (scope, element, inData, inDataSize);
                             case kAudioUnitProperty_MaximumFramesPerSlice:
                             {
                                 // The buffers of an initialized unit are sized for the current value.
                                 if (initialized.load())
                                     return (OSStatus) kAudioUnitErr_Initialized;

                                 UInt32 frames = 0;

                                 if (inData == nullptr || inDataSize < sizeof (frames))
                                     return (OSStatus) kAudioUnitErr_InvalidPropertyValue;

                                 std::memcpy (&frames, inData, sizeof (frames));

                                 // A zero frame count is rejected, since it would allow no render
                                 // at all.
                                 if (frames == 0)
                                     return (OSStatus) kAudioUnitErr_InvalidPropertyValue;

                                 maxFramesPerSlice.store (frames);
                                 // Listeners hear about the change in the global scope on element
                                 // 0, whatever scope the host used.
                                 PropertyChanged (id, kAudioUnitScope_Global, 0);
                                 return (OSStatus) noErr;
                             }
                             default:
                                 return SetProperty (id, scope, element, inData, inDataSize);
                         } });
}

OSStatus AUBase::setRenderSource (AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* inData, UInt32 inDataSize)
{
    // Both connection forms apply only to the input scope.
    if (scope != kAudioUnitScope_Input)
        return kAudioUnitErr_InvalidScope;

    if (id == kAudioUnitProperty_MakeConnection)
    {
        AudioUnitConnection connection {};

        if (inData == nullptr || inDataSize < sizeof (connection))
            return kAudioUnitErr_InvalidPropertyValue;

        std::memcpy (&connection, inData, sizeof (connection));
        // A connection names its target input inside the struct, so the element argument is
        // ignored here.
        auto* input = GetInput (connection.destInputNumber);

        if (input == nullptr)
            return kAudioUnitErr_InvalidElement;

        input->SetConnection (connection);
        PropertyChanged (id, scope, connection.destInputNumber);
        return noErr;
    }

    AURenderCallbackStruct callback {};

    if (inData == nullptr || inDataSize < sizeof (callback))
        return kAudioUnitErr_InvalidPropertyValue;

    std::memcpy (&callback, inData, sizeof (callback));
    // A callback is attached to the input given by the element argument.
    auto* input = GetInput (element);

    if (input == nullptr)
        return kAudioUnitErr_InvalidElement;

    input->SetInputCallback (callback.inputProc, callback.inputProcRefCon);
    PropertyChanged (id, scope, element);
    return noErr;
}

OSStatus AUBase::setStreamFormatProperty (AudioUnitScope scope, AudioUnitElement element, const void* inData, UInt32 inDataSize)
{
    AudioStreamBasicDescription format {};

    if (inData == nullptr || inDataSize < sizeof (format))
        return kAudioUnitErr_InvalidPropertyValue;

    std::memcpy (&format, inData, sizeof (format));
    // Read before validation, so a scope or element without a format is rejected first, by a
    // thrown InvalidScope.
    const auto previous = GetStreamFormat (scope, element);

    if (! isValidFormat (format))
        return kAudioUnitErr_FormatNotSupported;

    if (! StreamFormatWritable (scope, element))
        return kAudioUnitErr_PropertyNotWritable;

    // Checks run in order: size, element, format validity, writability. Listeners are told only
    // when the change succeeds.
    const auto status = ChangeStreamFormat (scope, element, previous, format);

    if (status == noErr)
        PropertyChanged (kAudioUnitProperty_StreamFormat, scope, element);

    return status;
}

OSStatus AUBase::ChangeStreamFormat (AudioUnitScope scope, AudioUnitElement element, const AudioStreamBasicDescription&, const AudioStreamBasicDescription& format)
{
    // The default ignores the previous format and stores the new one on the I/O element.
    if (auto* io = dynamic_cast<AUIOElement*> (GetElement (scope, element)))
        return io->SetStreamFormat (format);

    return kAudioUnitErr_InvalidScope;
}

UInt32 AUBase::SupportedNumChannels (const AUChannelInfo**)
{
    // By default no channel table is offered, which makes SupportedNumChannels an invalid
    // property.
    return 0;
}

OSStatus AUBase::GetPropertyInfo (AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, UInt32&, Boolean&)
{
    // By default, properties not handled by the dispatchers are rejected.
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::GetProperty (AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, void*)
{
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::SetProperty (AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, const void*, UInt32)
{
    return kAudioUnitErr_InvalidProperty;
}

//==============================================================================
OSStatus AUBase::GetParameter (AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element, AudioUnitParameterValue& outValue)
{
    // Reads the value stored on the addressed element. This is the path JuceAU takes for
    // non-global scopes.
    outValue = GetElement (scope, element)->GetParameter (id);
    return noErr;
}

OSStatus AUBase::SetParameter (AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element, AudioUnitParameterValue value, UInt32)
{
    GetElement (scope, element)->SetParameter (id, value);
    return noErr;
}

OSStatus AUBase::DispatchGetParameter (AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element, AudioUnitParameterValue* outValue)
{
    return dispatch ([&]
                     {
                         // A null destination gives kAudio_ParamError before any lookup.
                         if (outValue == nullptr)
                             return (OSStatus) kAudio_ParamError;

                         return GetParameter (id, scope, element, *outValue); });
}

OSStatus AUBase::DispatchSetParameter (AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element, AudioUnitParameterValue value, UInt32 bufferOffsetInFrames)
{
    return dispatch ([&]
                     { return SetParameter (id, scope, element, value, bufferOffsetInFrames); });
}

//==============================================================================
OSStatus AUBase::AddPropertyListener (AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* refCon)
{
    return dispatch ([&]
                     {
                         if (proc == nullptr)
                             return (OSStatus) kAudio_ParamError;

                         // Duplicates are not checked, so the same listener registered twice is
                         // called twice per change.
                         listeners.push_back ({ id, proc, refCon });
                         return (OSStatus) noErr; });
}

OSStatus AUBase::RemovePropertyListenerWithUserData (AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* refCon)
{
    // Removes every entry matching all three values. It returns noErr even when nothing matched.
    listeners.erase (std::remove_if (listeners.begin(), listeners.end(), [&] (const PropertyListener& l)
                                     { return l.id == id && l.proc == proc && l.refCon == refCon; }),
                     listeners.end());
    return noErr;
}

void AUBase::PropertyChanged (AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element)
{
    // A copy: a listener may add or remove listeners.
    const auto current = listeners;

    // Listeners are called synchronously, only for the changed property ID, in registration order.
    for (const auto& l : current)
        if (l.id == id)
            l.proc (l.refCon, GetComponentInstance(), id, scope, element);
}

//==============================================================================
OSStatus AUBase::DoRender (AudioUnitRenderActionFlags& ioActionFlags,
                           const AudioTimeStamp& inTimeStamp,
                           UInt32 inOutputBusNumber,
                           UInt32 nFrames,
                           AudioBufferList* ioData)
{
    return dispatch ([&]
                     {
                         // Checks run in order: initialized, frame count, output element, buffer
                         // list. With a maximum of 512 frames, a request for 1024 gives
                         // TooManyFramesToProcess before the bus is examined.
                         if (! initialized.load())
                             return (OSStatus) kAudioUnitErr_Uninitialized;

                         if (nFrames > maxFramesPerSlice.load())
                             return (OSStatus) kAudioUnitErr_TooManyFramesToProcess;

                         auto* output = GetOutput (inOutputBusNumber);

                         if (output == nullptr)
                             return (OSStatus) kAudioUnitErr_InvalidElement;

                         if (ioData == nullptr)
                             return (OSStatus) kAudio_ParamError;

                         // The host's list is only valid for this call, whatever the render does.
                         struct ListForThisCall
                         {
                             // The guard's destructor clears the output's list on every exit:
                             // after a render, after a failed SetBufferList, or after an exception
                             // caught by dispatch.
                             AUOutputElement& element;
                             ~ListForThisCall() { element.ClearBufferList(); }
                         } forThisCall { *output };

                         const auto status = output->SetBufferList (*ioData, nFrames);

                         if (status != noErr)
                             return status;

                         // Render writes into the host's buffers bound above for nFrames frames.
                         return Render (ioActionFlags, inTimeStamp, nFrames); });
}
