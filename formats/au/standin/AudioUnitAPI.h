#pragma once

// Stand-in for the host side of the Audio Unit API: the calls a host (or a unit pulling from a
// connected unit) makes on an open instance, each looked up through the instance's plug-in
// interface. Written for this project; not the vendor's header.

#include "AudioUnitParameters.h"
#include "ComponentBase.h"

OSStatus AudioUnitInitialize (AudioUnit unit);
OSStatus AudioUnitUninitialize (AudioUnit unit);
OSStatus AudioUnitGetPropertyInfo (AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, UInt32* outDataSize, Boolean* outWritable);
OSStatus AudioUnitGetProperty (AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* outData, UInt32* ioDataSize);
OSStatus AudioUnitSetProperty (AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* inData, UInt32 inDataSize);
OSStatus AudioUnitGetParameter (AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element, AudioUnitParameterValue* outValue);
OSStatus AudioUnitSetParameter (AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element, AudioUnitParameterValue value, UInt32 bufferOffsetInFrames);
OSStatus AudioUnitReset (AudioUnit unit, AudioUnitScope scope, AudioUnitElement element);
OSStatus AudioUnitAddPropertyListener (AudioUnit unit, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* refCon);
OSStatus AudioUnitRemovePropertyListenerWithUserData (AudioUnit unit, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* refCon);
OSStatus AudioUnitRender (AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber, UInt32 inNumberFrames, AudioBufferList* ioData);
