#pragma once

// Stand-in for the Audio Unit API's own types: scopes, property and parameter identifiers,
// status codes, render callbacks, connections and property listeners. Written for this project;
// not the vendor's header.

#include "CoreAudioTypes.h"

struct AudioComponentPlugInInterface;

/** One open instance of a component: the host's handle, carrying the unit's plug-in interface.
    (The framework declares the handle type under this record's name too.) */
struct ComponentInstanceRecord
{
    AudioComponentPlugInInterface* plugIn = nullptr;
};

typedef struct ComponentInstanceRecord* AudioComponentInstance;
typedef AudioComponentInstance AudioUnit;

using AudioUnitPropertyID = UInt32;
using AudioUnitScope = UInt32;
using AudioUnitElement = UInt32;
using AudioUnitParameterID = UInt32;
using AudioUnitParameterValue = Float32;
using AudioUnitRenderActionFlags = UInt32;

enum : AudioUnitScope
{
    kAudioUnitScope_Global = 0,
    kAudioUnitScope_Input = 1,
    kAudioUnitScope_Output = 2
};

enum : AudioUnitPropertyID
{
    kAudioUnitProperty_MakeConnection = 1,
    kAudioUnitProperty_ParameterList = 3,
    kAudioUnitProperty_ParameterInfo = 4,
    kAudioUnitProperty_StreamFormat = 8,
    kAudioUnitProperty_SupportedNumChannels = 13,
    kAudioUnitProperty_MaximumFramesPerSlice = 14,
    kAudioUnitProperty_ParameterValueStrings = 16,
    kAudioUnitProperty_BypassEffect = 21,
    kAudioUnitProperty_SetRenderCallback = 23,
    kAudioUnitProperty_CocoaUI = 31,
    kAudioUnitProperty_ParameterStringFromValue = 33,
    kAudioUnitProperty_OfflineRender = 37,
    kAudioUnitProperty_ParameterValueFromString = 38,
    kMusicDeviceProperty_InstrumentCount = 1000
};

enum : AudioUnitRenderActionFlags
{
    kAudioUnitRenderAction_OutputIsSilence = 1u << 4
};

enum : OSStatus
{
    kAudioUnitErr_InvalidProperty = -10879,
    kAudioUnitErr_InvalidParameter = -10878,
    kAudioUnitErr_InvalidElement = -10877,
    kAudioUnitErr_NoConnection = -10876,
    kAudioUnitErr_FailedInitialization = -10875,
    kAudioUnitErr_TooManyFramesToProcess = -10874,
    kAudioUnitErr_FormatNotSupported = -10868,
    kAudioUnitErr_Uninitialized = -10867,
    kAudioUnitErr_InvalidScope = -10866,
    kAudioUnitErr_PropertyNotWritable = -10865,
    kAudioUnitErr_InvalidPropertyValue = -10851,
    kAudioUnitErr_Initialized = -10849
};

/** A host's source of samples for an input: called with the input's buffer list to fill (it may
    also point the buffers at samples of its own). */
using AURenderCallback = OSStatus (*) (void* inRefCon,
                                       AudioUnitRenderActionFlags* ioActionFlags,
                                       const AudioTimeStamp* inTimeStamp,
                                       UInt32 inBusNumber,
                                       UInt32 inNumberFrames,
                                       AudioBufferList* ioData);

/** The value of the set-render-callback property; a null procedure removes the callback. */
struct AURenderCallbackStruct
{
    AURenderCallback inputProc;
    void* inputProcRefCon;
};

/** The value of the make-connection property: another unit's output feeds one input. A null
    source removes the connection. */
struct AudioUnitConnection
{
    AudioUnit sourceAudioUnit;
    UInt32 sourceOutputNumber;
    UInt32 destInputNumber;
};

/** One channel configuration a unit supports. */
struct AUChannelInfo
{
    SInt16 inChannels;
    SInt16 outChannels;
};

/** Called after a property of the unit changed. */
using AudioUnitPropertyListenerProc = void (*) (void* inRefCon,
                                                AudioUnit inUnit,
                                                AudioUnitPropertyID inID,
                                                AudioUnitScope inScope,
                                                AudioUnitElement inElement);
