#pragma once

// Stand-in for the Audio Unit component layer: the component instance a unit belongs to, the
// plug-in interface record a host opens a unit through, and the factory that builds that record
// for a unit class and routes the host's calls to the unit. Written for this project; not the
// vendor's code.

#include "AUComponent.h"

#include <new>

/** A generic entry of the plug-in interface; the host casts it to the selector's signature. */
using AudioComponentMethod = OSStatus (*) (void* self, ...);

/** What a host calls a unit through. */
struct AudioComponentPlugInInterface
{
    OSStatus (*Open) (void* self, AudioComponentInstance instance);
    OSStatus (*Close) (void* self);
    AudioComponentMethod (*Lookup) (SInt16 selector);
    void* reserved;
};

/** What a host asks a factory for; the stand-in's units answer any description. */
struct AudioComponentDescription
{
    UInt32 componentType;
    UInt32 componentSubType;
    UInt32 componentManufacturer;
    UInt32 componentFlags;
    UInt32 componentFlagsMask;
};

/** The selectors of the plug-in interface the stand-in routes. */
enum : SInt16
{
    kAudioUnitInitializeSelect = 0x0001,
    kAudioUnitUninitializeSelect = 0x0002,
    kAudioUnitGetPropertyInfoSelect = 0x0003,
    kAudioUnitGetPropertySelect = 0x0004,
    kAudioUnitSetPropertySelect = 0x0005,
    kAudioUnitGetParameterSelect = 0x0006,
    kAudioUnitSetParameterSelect = 0x0007,
    kAudioUnitResetSelect = 0x0009,
    kAudioUnitAddPropertyListenerSelect = 0x000A,
    kAudioUnitRenderSelect = 0x000E,
    kAudioUnitRemovePropertyListenerWithUserDataSelect = 0x0012
};

/** The legacy component entry's call record: the selector, then its arguments. */
struct ComponentParameters
{
    UInt8 flags;
    UInt8 paramSize;
    SInt16 what;
    long params[1];
};

using ComponentResult = SInt32;

/** The legacy component entry's own selectors. */
enum : SInt16
{
    kComponentOpenSelect = -1,
    kComponentCloseSelect = -2,
    kComponentCanDoSelect = -3,
    kComponentVersionSelect = -4
};

/** The legacy entry's answer to a selector it does not know. */
constexpr ComponentResult badComponentSelector = (ComponentResult) 0x80008002;

/** A component's base: the host's instance handle. */
class ComponentBase
{
public:
    explicit ComponentBase (AudioComponentInstance instance) noexcept : componentInstance (instance) {}
    virtual ~ComponentBase() = default;

    /** The host's handle of this instance. */
    AudioComponentInstance GetComponentInstance() const noexcept { return componentInstance; }

private:
    AudioComponentInstance componentInstance;
};

/** Builds plug-in interface records for a unit class; each open record holds one unit. */
template <class Unit>
struct AUPlugInFactory
{
    /** One record: the interface the host holds, then the construct and destruct functions of
        the class and the unit once opened. */
    struct Record
    {
        AudioComponentPlugInInterface plugIn;
        void (*construct) (Record&, AudioComponentInstance);
        void (*destruct) (Record&);
        Unit* unit;
    };

    /** The legacy component entry: the open selector (argument 0 the instance) opens a record
        for the instance, which the host then calls through like a factory's; close closes it;
        can-do and version answer. */
    static ComponentResult ComponentEntryDispatch (ComponentParameters* params)
    {
        if (params == nullptr)
            return kAudio_ParamError;

        switch (params->what)
        {
            case kComponentOpenSelect:
            {
                auto instance = reinterpret_cast<AudioComponentInstance> (params->params[0]);

                if (instance == nullptr)
                    return kAudio_ParamError;

                instance->plugIn = Factory (nullptr);

                if (instance->plugIn == nullptr)
                    return -1;

                const auto status = instance->plugIn->Open (instance->plugIn, instance);

                if (status != noErr)
                {
                    delete &recordOf (instance->plugIn);
                    instance->plugIn = nullptr;
                }

                return status;
            }
            case kComponentCloseSelect:
            {
                auto instance = reinterpret_cast<AudioComponentInstance> (params->params[0]);

                if (instance == nullptr || instance->plugIn == nullptr)
                    return kAudio_ParamError;

                const auto status = instance->plugIn->Close (instance->plugIn);
                instance->plugIn = nullptr;
                return status;
            }
            case kComponentCanDoSelect:
            {
                const auto selector = (SInt16) params->params[0];
                return selector == kComponentOpenSelect || selector == kComponentCloseSelect || selector == kComponentCanDoSelect
                               || selector == kComponentVersionSelect || Lookup (selector) != nullptr
                           ? 1
                           : 0;
            }
            case kComponentVersionSelect:
                return Unit::componentVersion;
            default:
                return badComponentSelector;
        }
    }

    /** A new record for a host; the host closes it with Close. */
    static AudioComponentPlugInInterface* Factory (const AudioComponentDescription*)
    {
        auto* record = new (std::nothrow) Record { { &Open, &Close, &Lookup, nullptr }, &Construct, &Destruct, nullptr };
        return record != nullptr ? &record->plugIn : nullptr;
    }

private:
    static Record& recordOf (void* self) noexcept { return *reinterpret_cast<Record*> (self); }
    static Unit& unitOf (void* self) noexcept { return *recordOf (self).unit; }

    static void Construct (Record& record, AudioComponentInstance instance) { record.unit = new Unit (instance); }

    static void Destruct (Record& record)
    {
        delete record.unit;
        record.unit = nullptr;
    }

    static OSStatus Open (void* self, AudioComponentInstance instance)
    {
        try
        {
            auto& record = recordOf (self);
            record.construct (record, instance);
            return noErr;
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

    static OSStatus Close (void* self)
    {
        auto* record = &recordOf (self);
        record->destruct (*record);
        delete record;
        return noErr;
    }

    static OSStatus Initialize (void* self) { return unitOf (self).DoInitialize(); }

    static OSStatus Uninitialize (void* self)
    {
        unitOf (self).DoCleanup();
        return noErr;
    }

    static OSStatus GetPropertyInfo (void* self, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, UInt32* size, Boolean* writable)
    {
        return unitOf (self).DispatchGetPropertyInfo (id, scope, element, size, writable);
    }

    static OSStatus GetProperty (void* self, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data, UInt32* ioSize)
    {
        return unitOf (self).DispatchGetProperty (id, scope, element, data, ioSize);
    }

    static OSStatus SetProperty (void* self, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* data, UInt32 size)
    {
        return unitOf (self).DispatchSetProperty (id, scope, element, data, size);
    }

    static OSStatus GetParameter (void* self, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element, AudioUnitParameterValue* value)
    {
        return unitOf (self).DispatchGetParameter (id, scope, element, value);
    }

    static OSStatus SetParameter (void* self, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element, AudioUnitParameterValue value, UInt32 offset)
    {
        return unitOf (self).DispatchSetParameter (id, scope, element, value, offset);
    }

    static OSStatus Reset (void* self, AudioUnitScope scope, AudioUnitElement element) { return unitOf (self).DoReset (scope, element); }

    static OSStatus AddPropertyListener (void* self, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* refCon)
    {
        return unitOf (self).AddPropertyListener (id, proc, refCon);
    }

    static OSStatus RemovePropertyListenerWithUserData (void* self, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* refCon)
    {
        return unitOf (self).RemovePropertyListenerWithUserData (id, proc, refCon);
    }

    static OSStatus Render (void* self, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp, UInt32 bus, UInt32 frames, AudioBufferList* data)
    {
        if (flags == nullptr || timeStamp == nullptr)
            return kAudio_ParamError;

        return unitOf (self).DoRender (*flags, *timeStamp, bus, frames, data);
    }

    template <typename Function>
    static AudioComponentMethod method (Function function) noexcept
    {
        return reinterpret_cast<AudioComponentMethod> (function);
    }

    static AudioComponentMethod Lookup (SInt16 selector)
    {
        switch (selector)
        {
            case kAudioUnitInitializeSelect:
                return method (&Initialize);
            case kAudioUnitUninitializeSelect:
                return method (&Uninitialize);
            case kAudioUnitGetPropertyInfoSelect:
                return method (&GetPropertyInfo);
            case kAudioUnitGetPropertySelect:
                return method (&GetProperty);
            case kAudioUnitSetPropertySelect:
                return method (&SetProperty);
            case kAudioUnitGetParameterSelect:
                return method (&GetParameter);
            case kAudioUnitSetParameterSelect:
                return method (&SetParameter);
            case kAudioUnitResetSelect:
                return method (&Reset);
            case kAudioUnitAddPropertyListenerSelect:
                return method (&AddPropertyListener);
            case kAudioUnitRenderSelect:
                return method (&Render);
            case kAudioUnitRemovePropertyListenerWithUserDataSelect:
                return method (&RemovePropertyListenerWithUserData);
            default:
                return nullptr;
        }
    }
};
