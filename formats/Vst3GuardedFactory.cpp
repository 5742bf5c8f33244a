// The VST 3 entry point: the framework's plug-in factory, wrapped so that every audio component it
// creates checks a component state before the framework's wrapper parses it (Vst3StateCheck),
// refuses malformed block calls, runs a block longer than the host announced in slices of the
// announced length, and refuses a bus arrangement of more than two speakers before the framework
// rearranges buses the request did not reach. Everything else passes through unchanged. The
// framework's own entry point is renamed at build time (processor/CMakeLists.txt) to
// juceVst3GetPluginFactory.

#include "OrvaneK77RIdentity.h"
#include "Vst3StateCheck.h"

#include <juce_core/juce_core.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wunused-parameter", "-Wshadow", "-Wextra-semi")
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <array>
#include <atomic>
#include <bitset>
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
/** The framework's private interface that its edit controller asks a directly connected
    component for: the framework's processor object, which offers no state and no component. */
const TUID frameworkProcessorIid = INLINE_UID (0x0101ABAB, 0xABCDEF01, OrvaneK77RIdentity::manufacturerCode, OrvaneK77RIdentity::pluginCode);

/** The length the framework's wrapper prepares its block buffers for until the host sets up
    processing. */
constexpr int32 frameworkInitialMaximumBlock = 1024;

/** The first of a number of arrangements that names more than two speakers; the number itself
    when there is none. */
int32 firstWiderThanStereo (const Vst::SpeakerArrangement* arrangements, int32 count) noexcept
{
    for (int32 i = 0; i < count; ++i)
        if (std::bitset<64> (arrangements[i]).count() > 2)
            return i;

    return count;
}

/** Whether a block call's counts and bus lists can be read: no negative count, no missing bus
    list. */
bool isWellFormed (const Vst::ProcessData& data) noexcept
{
    if (data.numSamples < 0 || data.numInputs < 0 || data.numOutputs < 0
        || (data.numInputs > 0 && data.inputs == nullptr) || (data.numOutputs > 0 && data.outputs == nullptr))
        return false;

    for (int32 i = 0; i < data.numInputs; ++i)
        if (data.inputs[i].numChannels < 0)
            return false;

    for (int32 i = 0; i < data.numOutputs; ++i)
        if (data.outputs[i].numChannels < 0)
            return false;

    return true;
}

/** The host's buses of one direction, seen from a later start within the block: the same bus
    records with every channel pointer advanced. Fixed capacity, so that a block call never
    allocates. */
class SliceBuses
{
public:
    /** Whether the host's buses fit. */
    static bool fits (const Vst::AudioBusBuffers* buses, int32 numBuses) noexcept
    {
        if (numBuses > maxBuses)
            return false;

        int64 channels = 0;

        for (int32 b = 0; b < numBuses; ++b)
            channels += buses[b].numChannels;

        return channels <= maxChannels;
    }

    /** Points at the host's buses from sample `start` on (they must fit). */
    Vst::AudioBusBuffers* from (const Vst::AudioBusBuffers* buses, int32 numBuses, int32 start) noexcept
    {
        size_t next = 0;

        for (int32 b = 0; b < numBuses; ++b)
        {
            auto& bus = sliceBuses[(size_t) b];
            bus = buses[b];

            if (auto** hostChannels = buses[b].channelBuffers32)
            {
                bus.channelBuffers32 = channels.data() + next;

                for (int32 c = 0; c < bus.numChannels; ++c)
                    channels[next++] = hostChannels[c] != nullptr ? hostChannels[c] + start : nullptr;
            }
        }

        return numBuses > 0 ? sliceBuses.data() : nullptr;
    }

private:
    static constexpr int32 maxBuses = 8, maxChannels = 32;

    std::array<Vst::AudioBusBuffers, (size_t) maxBuses> sliceBuses {};
    std::array<Vst::Sample32*, (size_t) maxChannels> channels {};
};

/** The framework's audio component behind the same interfaces, checking states before the
    framework reads them. Every interface the framework's component offers to hosts is offered
    here, and nothing else but the framework's private processor interface: whatever a host asks
    for, the only state it reaches is the one of setState below. */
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
        else if (sameId (iid, frameworkProcessorIid))
            return component->queryInterface (iid, obj);
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }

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
    //
    // The buses are visited inputs first, each in order: an arrangement of more than two speakers
    // refuses the call there, the buses visited before it taking their new arrangements and the
    // others keeping theirs (the framework, left to itself, would fit every bus of a refused
    // request to it, outputs included).
    tresult PLUGIN_API setBusArrangements (Vst::SpeakerArrangement* inputs, int32 numIns, Vst::SpeakerArrangement* outputs, int32 numOuts) override
    {
        if (inputs == nullptr || outputs == nullptr || numIns < 0 || numOuts < 0)
            return kResultFalse;

        numIns = juce::jmin (numIns, component->getBusCount (Vst::kAudio, Vst::kInput));
        numOuts = juce::jmin (numOuts, component->getBusCount (Vst::kAudio, Vst::kOutput));

        const auto acceptedIns = firstWiderThanStereo (inputs, numIns);
        const auto acceptedOuts = acceptedIns == numIns ? firstWiderThanStereo (outputs, numOuts) : 0;

        if (acceptedIns == numIns && acceptedOuts == numOuts)
            return processor->setBusArrangements (inputs, numIns, outputs, numOuts);

        if (acceptedIns > 0 || acceptedOuts > 0)
            processor->setBusArrangements (inputs, acceptedIns, outputs, acceptedOuts);

        return kResultFalse;
    }

    tresult PLUGIN_API getBusArrangement (Vst::BusDirection dir, int32 index, Vst::SpeakerArrangement& arrangement) override { return processor->getBusArrangement (dir, index, arrangement); }
    tresult PLUGIN_API canProcessSampleSize (int32 symbolicSampleSize) override { return processor->canProcessSampleSize (symbolicSampleSize); }
    uint32 PLUGIN_API getLatencySamples() override { return processor->getLatencySamples(); }

    // The framework sizes its block buffers to the announced maximum: a maximum of no samples is
    // refused.
    tresult PLUGIN_API setupProcessing (Vst::ProcessSetup& setup) override
    {
        if (setup.maxSamplesPerBlock <= 0)
            return kResultFalse;

        const auto result = processor->setupProcessing (setup);

        if (result == kResultTrue)
            announcedMaximumBlock.store (setup.maxSamplesPerBlock, std::memory_order_relaxed);

        return result;
    }

    tresult PLUGIN_API setProcessing (TBool state) override { return processor->setProcessing (state); }

    // A malformed call is refused untouched; a block of no samples (a host flushing parameter
    // changes) passes on. The framework copies a block into buffers of the announced length: a
    // longer block runs in slices of that length.
    tresult PLUGIN_API process (Vst::ProcessData& data) override
    {
        if (! isWellFormed (data))
            return kResultFalse;

        const auto sliceLength = announcedMaximumBlock.load (std::memory_order_relaxed);

        if (data.numSamples <= sliceLength)
            return processor->process (data);

        return processInSlices (data, sliceLength);
    }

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
    // Each slice is a block of its own to the framework: the host's parameter changes and events
    // come with the first slice (the framework applies them before the block), the outputs' with
    // the last, and the process context's positions move on with the slice.
    tresult processInSlices (Vst::ProcessData& data, int32 sliceLength)
    {
        if (! SliceBuses::fits (data.inputs, data.numInputs) || ! SliceBuses::fits (data.outputs, data.numOutputs))
            return kResultFalse;

        auto slice = data;
        Vst::ProcessContext context {};

        for (int32 start = 0; start < data.numSamples; start += sliceLength)
        {
            slice.numSamples = juce::jmin (sliceLength, data.numSamples - start);
            const auto isFirst = start == 0;
            const auto isLast = start + slice.numSamples == data.numSamples;

            slice.inputs = sliceInputs.from (data.inputs, data.numInputs, start);
            slice.outputs = sliceOutputs.from (data.outputs, data.numOutputs, start);
            slice.inputParameterChanges = isFirst ? data.inputParameterChanges : nullptr;
            slice.inputEvents = isFirst ? data.inputEvents : nullptr;
            slice.outputParameterChanges = isLast ? data.outputParameterChanges : nullptr;
            slice.outputEvents = isLast ? data.outputEvents : nullptr;

            if (data.processContext != nullptr && ! isFirst)
            {
                context = *data.processContext;
                context.projectTimeSamples += start;
                context.continousTimeSamples += start;

                if ((context.state & Vst::ProcessContext::kTempoValid) != 0 && context.sampleRate > 0.0)
                    context.projectTimeMusic += (double) start / context.sampleRate * context.tempo / 60.0;

                slice.processContext = &context;
            }

            const auto result = processor->process (slice);

            if (result != kResultTrue)
                return result;
        }

        return kResultTrue;
    }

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

    std::atomic<int32> announcedMaximumBlock { frameworkInitialMaximumBlock };
    SliceBuses sliceInputs, sliceOutputs;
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
