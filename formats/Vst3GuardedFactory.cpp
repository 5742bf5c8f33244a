// The VST 3 entry point: the framework's plug-in factory, wrapped so that every audio component it
// creates checks a component state before the framework's wrapper parses it (Vst3StateCheck).
// Everything else passes through unchanged. The framework's own entry point is renamed at build
// time (processor/CMakeLists.txt) to juceVst3GetPluginFactory.

#include "Vst3StateCheck.h"

#include <juce_core/juce_core.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wunused-parameter", "-Wshadow", "-Wextra-semi")
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <atomic>
#include <cstring>

using namespace Steinberg;

extern "C" IPluginFactory* PLUGIN_API juceVst3GetPluginFactory();

namespace
{
bool sameId (const void* a, const void* b) noexcept
{
    return a != nullptr && b != nullptr && std::memcmp (a, b, sizeof (TUID)) == 0;
}

/** Reference counting for the objects of this file. */
template <typename Object>
struct RefCounted
{
    std::atomic<uint32> refCount { 1 };

    uint32 addReference() noexcept { return ++refCount; }

    uint32 releaseReference (Object* self) noexcept
    {
        const auto remaining = --refCount;

        if (remaining == 0)
            delete self;

        return remaining;
    }
};

//==============================================================================
/** A read-only stream over bytes already read and checked. */
class CheckedStateStream final : public IBStream,
                                 public ISizeableStream
{
public:
    explicit CheckedStateStream (juce::MemoryBlock bytesToRead) : bytes (std::move (bytesToRead)) {}
    virtual ~CheckedStateStream() = default;

    uint32 PLUGIN_API addRef() override { return references.addReference(); }
    uint32 PLUGIN_API release() override { return references.releaseReference (this); }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;

        if (sameId (iid, FUnknown_iid) || sameId (iid, IBStream_iid))
            *obj = static_cast<IBStream*> (this);
        else if (sameId (iid, ISizeableStream_iid))
            *obj = static_cast<ISizeableStream*> (this);
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }

        addRef();
        return kResultOk;
    }

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto available = (int64) bytes.getSize() - position;
        const auto count = (int32) juce::jlimit ((int64) 0, available, (int64) juce::jmax (0, numBytes));

        if (count > 0)
            std::memcpy (buffer, static_cast<const char*> (bytes.getData()) + position, (size_t) count);

        position += count;

        if (numBytesRead != nullptr)
            *numBytesRead = count;

        return kResultOk;
    }

    tresult PLUGIN_API write (void*, int32, int32* numBytesWritten) override
    {
        if (numBytesWritten != nullptr)
            *numBytesWritten = 0;

        return kResultFalse;
    }

    tresult PLUGIN_API seek (int64 offset, int32 mode, int64* result) override
    {
        const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position
                                               : mode == kIBSeekEnd   ? (int64) bytes.getSize()
                                                                      : -1;

        if (base < 0)
            return kInvalidArgument;

        position = juce::jlimit ((int64) 0, (int64) bytes.getSize(), base + offset);

        if (result != nullptr)
            *result = position;

        return kResultOk;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos == nullptr)
            return kInvalidArgument;

        *pos = position;
        return kResultOk;
    }

    tresult PLUGIN_API getStreamSize (int64& size) override
    {
        size = (int64) bytes.getSize();
        return kResultOk;
    }

    tresult PLUGIN_API setStreamSize (int64) override { return kResultFalse; }

private:
    RefCounted<CheckedStateStream> references;
    juce::MemoryBlock bytes;
    int64 position = 0;
};

/** Reads a host's stream from its start; false when it cannot be read or holds more than any
    state. */
bool readWholeStream (IBStream& stream, juce::MemoryBlock& bytes)
{
    if (stream.seek (0, IBStream::kIBSeekSet, nullptr) != kResultOk)
        return false;

    constexpr int32 portion = 4096;
    char buffer[portion];
    juce::MemoryOutputStream out (bytes, false);

    for (;;)
    {
        int32 numRead = 0;
        const auto result = stream.read (buffer, portion, &numRead);

        if (numRead > portion)
            return false;

        if (numRead > 0)
        {
            if (out.getDataSize() + (size_t) numRead > Vst3StateCheck::maxStateSize)
                return false;

            out.write (buffer, (size_t) numRead);
        }

        if (result != kResultOk || numRead <= 0)
            break;
    }

    out.flush();
    bytes.setSize (out.getDataSize());
    return true;
}

//==============================================================================
/** The framework's audio component behind the same interfaces, checking states before the
    framework reads them. Every interface the framework's component offers to hosts is offered
    here, so that a host reaching the component through any of them ends up at setState below;
    the framework's private interfaces (the edit controller asks for them) are answered by the
    framework's component itself. */
class GuardedComponent final : public Vst::IComponent,
                               public Vst::IAudioProcessor,
                               public Vst::IUnitInfo,
                               public Vst::IConnectionPoint,
                               public Vst::IProcessContextRequirements
{
public:
    /** Wraps a component, taking over the reference passed in; null when the component lacks an
        interface the wrapper forwards to (the reference is then released). */
    static GuardedComponent* wrap (Vst::IComponent* component)
    {
        auto* guarded = new GuardedComponent (component);

        if (guarded->processor != nullptr && guarded->units != nullptr && guarded->connection != nullptr
            && guarded->contextRequirements != nullptr)
            return guarded;

        guarded->release();
        return nullptr;
    }

    uint32 PLUGIN_API addRef() override { return references.addReference(); }
    uint32 PLUGIN_API release() override { return references.releaseReference (this); }

    virtual ~GuardedComponent()
    {
        for (FUnknown* held : { static_cast<FUnknown*> (processor), static_cast<FUnknown*> (units), static_cast<FUnknown*> (connection), static_cast<FUnknown*> (contextRequirements) })
            if (held != nullptr)
                held->release();

        component->release();
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;

        if (sameId (iid, FUnknown_iid) || sameId (iid, IPluginBase_iid) || sameId (iid, Vst::IComponent_iid))
            *obj = static_cast<Vst::IComponent*> (this);
        else if (sameId (iid, Vst::IAudioProcessor_iid))
            *obj = static_cast<Vst::IAudioProcessor*> (this);
        else if (sameId (iid, Vst::IUnitInfo_iid))
            *obj = static_cast<Vst::IUnitInfo*> (this);
        else if (sameId (iid, Vst::IConnectionPoint_iid))
            *obj = static_cast<Vst::IConnectionPoint*> (this);
        else if (sameId (iid, Vst::IProcessContextRequirements_iid))
            *obj = static_cast<Vst::IProcessContextRequirements*> (this);
        else
            return component->queryInterface (iid, obj);

        addRef();
        return kResultOk;
    }

    //==============================================================================
    // The state: read whole, checked, and handed to the framework as the bytes that were checked
    // (a host stream read twice need not give the same bytes twice).
    tresult PLUGIN_API setState (IBStream* state) override
    {
        if (state == nullptr)
            return kInvalidArgument;

        juce::MemoryBlock bytes;

        if (! readWholeStream (*state, bytes) || ! Vst3StateCheck::isReadable (bytes.getData(), bytes.getSize()))
            return kResultFalse;

        auto* checked = new CheckedStateStream (std::move (bytes));
        const auto result = component->setState (checked);
        checked->release();
        return result;
    }

    tresult PLUGIN_API getState (IBStream* state) override { return component->getState (state); }

    //==============================================================================
    tresult PLUGIN_API initialize (FUnknown* context) override { return component->initialize (context); }
    tresult PLUGIN_API terminate() override { return component->terminate(); }
    tresult PLUGIN_API getControllerClassId (TUID classId) override { return component->getControllerClassId (classId); }
    tresult PLUGIN_API setIoMode (Vst::IoMode mode) override { return component->setIoMode (mode); }
    int32 PLUGIN_API getBusCount (Vst::MediaType type, Vst::BusDirection dir) override { return component->getBusCount (type, dir); }
    tresult PLUGIN_API getBusInfo (Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus) override { return component->getBusInfo (type, dir, index, bus); }
    tresult PLUGIN_API getRoutingInfo (Vst::RoutingInfo& in, Vst::RoutingInfo& out) override { return component->getRoutingInfo (in, out); }
    tresult PLUGIN_API activateBus (Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state) override { return component->activateBus (type, dir, index, state); }
    tresult PLUGIN_API setActive (TBool state) override { return component->setActive (state); }

    //==============================================================================
    // Arrangements for buses the plug-in does not have are left aside (the framework would answer
    // a request naming more buses with a plain false, which reads as success, and apply nothing);
    // a missing array is refused before the framework reads it.
    tresult PLUGIN_API setBusArrangements (Vst::SpeakerArrangement* inputs, int32 numIns, Vst::SpeakerArrangement* outputs, int32 numOuts) override
    {
        if (inputs == nullptr || outputs == nullptr || numIns < 0 || numOuts < 0)
            return kResultFalse;

        numIns = juce::jmin (numIns, component->getBusCount (Vst::kAudio, Vst::kInput));
        numOuts = juce::jmin (numOuts, component->getBusCount (Vst::kAudio, Vst::kOutput));
        return processor->setBusArrangements (inputs, numIns, outputs, numOuts);
    }

    tresult PLUGIN_API getBusArrangement (Vst::BusDirection dir, int32 index, Vst::SpeakerArrangement& arrangement) override { return processor->getBusArrangement (dir, index, arrangement); }
    tresult PLUGIN_API canProcessSampleSize (int32 symbolicSampleSize) override { return processor->canProcessSampleSize (symbolicSampleSize); }
    uint32 PLUGIN_API getLatencySamples() override { return processor->getLatencySamples(); }
    tresult PLUGIN_API setupProcessing (Vst::ProcessSetup& setup) override { return processor->setupProcessing (setup); }
    tresult PLUGIN_API setProcessing (TBool state) override { return processor->setProcessing (state); }
    tresult PLUGIN_API process (Vst::ProcessData& data) override { return processor->process (data); }
    uint32 PLUGIN_API getTailSamples() override { return processor->getTailSamples(); }

    //==============================================================================
    int32 PLUGIN_API getUnitCount() override { return units->getUnitCount(); }
    tresult PLUGIN_API getUnitInfo (int32 unitIndex, Vst::UnitInfo& info) override { return units->getUnitInfo (unitIndex, info); }
    int32 PLUGIN_API getProgramListCount() override { return units->getProgramListCount(); }
    tresult PLUGIN_API getProgramListInfo (int32 listIndex, Vst::ProgramListInfo& info) override { return units->getProgramListInfo (listIndex, info); }
    tresult PLUGIN_API getProgramName (Vst::ProgramListID listId, int32 programIndex, Vst::String128 name) override { return units->getProgramName (listId, programIndex, name); }

    tresult PLUGIN_API getProgramInfo (Vst::ProgramListID listId, int32 programIndex, Vst::CString attributeId, Vst::String128 attributeValue) override
    {
        return units->getProgramInfo (listId, programIndex, attributeId, attributeValue);
    }

    tresult PLUGIN_API hasProgramPitchNames (Vst::ProgramListID listId, int32 programIndex) override { return units->hasProgramPitchNames (listId, programIndex); }

    tresult PLUGIN_API getProgramPitchName (Vst::ProgramListID listId, int32 programIndex, int16 midiPitch, Vst::String128 name) override
    {
        return units->getProgramPitchName (listId, programIndex, midiPitch, name);
    }

    Vst::UnitID PLUGIN_API getSelectedUnit() override { return units->getSelectedUnit(); }
    tresult PLUGIN_API selectUnit (Vst::UnitID unitId) override { return units->selectUnit (unitId); }

    tresult PLUGIN_API getUnitByBus (Vst::MediaType type, Vst::BusDirection dir, int32 busIndex, int32 channel, Vst::UnitID& unitId) override
    {
        return units->getUnitByBus (type, dir, busIndex, channel, unitId);
    }

    tresult PLUGIN_API setUnitProgramData (int32 listOrUnitId, int32 programIndex, IBStream* data) override
    {
        return units->setUnitProgramData (listOrUnitId, programIndex, data);
    }

    //==============================================================================
    tresult PLUGIN_API connect (Vst::IConnectionPoint* other) override { return connection->connect (other); }
    tresult PLUGIN_API disconnect (Vst::IConnectionPoint* other) override { return connection->disconnect (other); }
    tresult PLUGIN_API notify (Vst::IMessage* message) override { return connection->notify (message); }

    uint32 PLUGIN_API getProcessContextRequirements() override { return contextRequirements->getProcessContextRequirements(); }

private:
    explicit GuardedComponent (Vst::IComponent* wrapped)
        : component (wrapped),
          processor (query<Vst::IAudioProcessor> (Vst::IAudioProcessor_iid)),
          units (query<Vst::IUnitInfo> (Vst::IUnitInfo_iid)),
          connection (query<Vst::IConnectionPoint> (Vst::IConnectionPoint_iid)),
          contextRequirements (query<Vst::IProcessContextRequirements> (Vst::IProcessContextRequirements_iid))
    {
    }

    template <typename Interface>
    Interface* query (const TUID iid)
    {
        void* found = nullptr;
        return component->queryInterface (iid, &found) == kResultOk ? static_cast<Interface*> (found) : nullptr;
    }

    RefCounted<GuardedComponent> references;
    Vst::IComponent* const component;
    Vst::IAudioProcessor* const processor;
    Vst::IUnitInfo* const units;
    Vst::IConnectionPoint* const connection;
    Vst::IProcessContextRequirements* const contextRequirements;
};

//==============================================================================
class GuardedFactory;
GuardedFactory* processFactory = nullptr;

/** The framework's factory, with its audio components wrapped in GuardedComponent. */
class GuardedFactory final : public IPluginFactory3
{
public:
    explicit GuardedFactory (IPluginFactory3* framework) : factory (framework)
    {
        // The audio component's class ID, as the framework registered it.
        for (int32 i = 0, n = factory->countClasses(); i < n; ++i)
        {
            PClassInfo info {};

            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                std::memcpy (componentClass, info.cid, sizeof (TUID));
        }
    }

    virtual ~GuardedFactory()
    {
        factory->release();

        if (processFactory == this)
            processFactory = nullptr;
    }

    uint32 PLUGIN_API addRef() override { return references.addReference(); }
    uint32 PLUGIN_API release() override { return references.releaseReference (this); }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;

        if (sameId (iid, FUnknown_iid) || sameId (iid, IPluginFactory_iid) || sameId (iid, IPluginFactory2_iid)
            || sameId (iid, IPluginFactory3_iid))
        {
            *obj = static_cast<IPluginFactory3*> (this);
            addRef();
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override { return factory->getFactoryInfo (info); }
    int32 PLUGIN_API countClasses() override { return factory->countClasses(); }
    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override { return factory->getClassInfo (index, info); }
    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override { return factory->getClassInfo2 (index, info); }
    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override { return factory->getClassInfoUnicode (index, info); }
    tresult PLUGIN_API setHostContext (FUnknown* context) override { return factory->setHostContext (context); }

    tresult PLUGIN_API createInstance (FIDString cid, FIDString iid, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;

        *obj = nullptr;

        if (! sameId (cid, componentClass))
            return factory->createInstance (cid, iid, obj);

        if (iid == nullptr)
            return kInvalidArgument;

        void* created = nullptr;
        const auto result = factory->createInstance (cid, Vst::IComponent_iid, &created);

        if (result != kResultOk || created == nullptr)
            return result != kResultOk ? result : kNoInterface;

        auto* guarded = GuardedComponent::wrap (static_cast<Vst::IComponent*> (created));

        if (guarded == nullptr)
            return kNoInterface;

        const auto answer = guarded->queryInterface (iid, obj);
        guarded->release();
        return answer;
    }

private:
    RefCounted<GuardedFactory> references;
    IPluginFactory3* const factory;
    TUID componentClass {};
};
} // namespace

//==============================================================================
/** The VST 3 entry point: one factory per process; every later call adds a reference to it. */
extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    if (processFactory != nullptr)
    {
        processFactory->addRef();
        return processFactory;
    }

    auto* framework = juceVst3GetPluginFactory();

    if (framework == nullptr)
        return nullptr;

    void* factory3 = nullptr;
    const auto found = framework->queryInterface (IPluginFactory3_iid, &factory3);
    framework->release();

    if (found != kResultOk || factory3 == nullptr)
        return nullptr;

    processFactory = new GuardedFactory (static_cast<IPluginFactory3*> (factory3));
    return processFactory;
}
