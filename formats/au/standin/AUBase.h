#pragma once

// Stand-in for the Audio Unit base class: scopes and elements, the standard properties, property
// listeners, the parameter store, and the host-facing entry points that call the unit's virtual
// operations and turn a thrown status into a returned one. Written for this project; not the
// vendor's code.

#include "AUScope.h"
#include "AudioUnitParameters.h"
#include "ComponentBase.h"

#include <atomic>
#include <vector>

/** The base of an Audio Unit. */
class AUBase : public ComponentBase
{
public:
    /** The frames per render a unit accepts until the host says otherwise. */
    static constexpr UInt32 defaultMaxFramesPerSlice = 1156;

    AUBase (AudioComponentInstance instance, UInt32 numInputElements, UInt32 numOutputElements, UInt32 numGroupElements = 0);
    ~AUBase() override;

    //==============================================================================
    // Host-facing entry points: each returns the status the operation returned or threw.

    OSStatus DoInitialize();
    void DoCleanup();
    OSStatus DoReset (AudioUnitScope scope, AudioUnitElement element);
    OSStatus DispatchGetPropertyInfo (AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, UInt32* outDataSize, Boolean* outWritable);
    OSStatus DispatchGetProperty (AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* outData, UInt32* ioDataSize);
    OSStatus DispatchSetProperty (AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* inData, UInt32 inDataSize);
    OSStatus DispatchGetParameter (AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element, AudioUnitParameterValue* outValue);
    OSStatus DispatchSetParameter (AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element, AudioUnitParameterValue value, UInt32 bufferOffsetInFrames);
    OSStatus AddPropertyListener (AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* refCon);
    OSStatus RemovePropertyListenerWithUserData (AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* refCon);

    /** Renders nFrames into the host's buffer list for an output element. */
    OSStatus DoRender (AudioUnitRenderActionFlags& ioActionFlags,
                       const AudioTimeStamp& inTimeStamp,
                       UInt32 inOutputBusNumber,
                       UInt32 nFrames,
                       AudioBufferList* ioData);

    //==============================================================================
    // Operations a unit answers.

    virtual OSStatus Initialize() { return noErr; }
    virtual void Cleanup() {}
    virtual OSStatus Reset (AudioUnitScope, AudioUnitElement) { return noErr; }
    virtual OSStatus GetPropertyInfo (AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, UInt32& outDataSize, Boolean& outWritable);
    virtual OSStatus GetProperty (AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, void* outData);
    virtual OSStatus SetProperty (AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, const void* inData, UInt32 inDataSize);
    virtual OSStatus GetParameterInfo (AudioUnitScope, AudioUnitParameterID, AudioUnitParameterInfo&) { return kAudioUnitErr_InvalidParameter; }
    virtual OSStatus GetParameterValueStrings (AudioUnitScope, AudioUnitParameterID, CFArrayRef*) { return kAudioUnitErr_InvalidProperty; }
    virtual OSStatus GetParameter (AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element, AudioUnitParameterValue& outValue);
    virtual OSStatus SetParameter (AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element, AudioUnitParameterValue value, UInt32 bufferOffsetInFrames);
    virtual bool StreamFormatWritable (AudioUnitScope scope, AudioUnitElement element) = 0;
    virtual UInt32 SupportedNumChannels (const AUChannelInfo** outInfo);
    virtual OSStatus Version() { return 0; }
    virtual OSStatus Render (AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp, UInt32 nFrames) = 0;
    virtual OSStatus ChangeStreamFormat (AudioUnitScope scope, AudioUnitElement element, const AudioStreamBasicDescription& previous, const AudioStreamBasicDescription& format);

    //==============================================================================
    // Services for the unit.

    /** Creates the elements of every scope (once). */
    void CreateElements();

    AUScope& Inputs() noexcept { return inputScope; }
    AUScope& Outputs() noexcept { return outputScope; }
    AUElement* Globals() noexcept { return globalScope.GetElement (0); }

    /** A scope by number; throws kAudioUnitErr_InvalidScope for an unknown one. */
    AUScope& GetScope (AudioUnitScope scope);

    /** An element; throws kAudioUnitErr_InvalidScope or kAudioUnitErr_InvalidElement. */
    AUElement* GetElement (AudioUnitScope scope, AudioUnitElement element) { return GetScope (scope).SafeGetElement (element); }

    /** An input element, or null. */
    AUInputElement* GetInput (AudioUnitElement element) noexcept { return dynamic_cast<AUInputElement*> (inputScope.GetElement (element)); }

    /** An output element, or null. */
    AUOutputElement* GetOutput (AudioUnitElement element) noexcept { return dynamic_cast<AUOutputElement*> (outputScope.GetElement (element)); }

    /** The stream format of an input or output element; throws for a missing one. */
    const AudioStreamBasicDescription& GetStreamFormat (AudioUnitScope scope, AudioUnitElement element);

    bool IsInitialized() const noexcept { return initialized.load(); }
    UInt32 GetMaxFramesPerSlice() const noexcept { return maxFramesPerSlice.load(); }

    /** Tells the listeners of a property that it changed. */
    void PropertyChanged (AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element);

private:
    struct PropertyListener
    {
        AudioUnitPropertyID id;
        AudioUnitPropertyListenerProc proc;
        void* refCon;
    };

    OSStatus setRenderSource (AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* inData, UInt32 inDataSize);
    OSStatus setStreamFormatProperty (AudioUnitScope scope, AudioUnitElement element, const void* inData, UInt32 inDataSize);

    const UInt32 numInputs, numOutputs;
    AUScope globalScope, inputScope, outputScope;
    std::atomic<bool> initialized { false };
    std::atomic<UInt32> maxFramesPerSlice { defaultMaxFramesPerSlice };
    std::vector<PropertyListener> listeners;
};
