#pragma once

// A minimal VST 3 host of our own, on the SDK's interfaces only (no framework hosting code): it
// loads a built VST 3 module with dlopen, takes its factory from GetPluginFactory and drives the
// audio component through IComponent and IAudioProcessor, with host-side streams and parameter
// queues written here. Used by the raw host tests and the adapter benchmark.

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vst3RawHost
{
using namespace Steinberg;

inline bool sameId (const void* a, const void* b) noexcept
{
    return a != nullptr && b != nullptr && std::memcmp (a, b, sizeof (TUID)) == 0;
}

/** Queries an interface by its ID; the result holds its own reference (release it). */
template <typename Interface>
Interface* query (FUnknown* object, const TUID iid)
{
    void* found = nullptr;
    return object != nullptr && object->queryInterface (iid, &found) == kResultOk ? static_cast<Interface*> (found) : nullptr;
}

/** Releases an SDK object when it goes. */
template <typename Interface>
struct Ref
{
    Ref() = default;
    explicit Ref (Interface* p) : ptr (p) {}
    Ref (Ref&& other) noexcept : ptr (std::exchange (other.ptr, nullptr)) {}
    Ref& operator= (Ref&& other) noexcept
    {
        reset (std::exchange (other.ptr, nullptr));
        return *this;
    }
    ~Ref() { reset(); }

    void reset (Interface* p = nullptr)
    {
        if (ptr != nullptr)
            ptr->release();

        ptr = p;
    }

    Interface* get() const noexcept { return ptr; }
    Interface* operator->() const noexcept { return ptr; }
    Interface& operator*() const noexcept { return *ptr; }
    explicit operator bool() const noexcept { return ptr != nullptr; }

    Interface* ptr = nullptr;
};

//==============================================================================
/** Reference counting and interface lookup for the host's own objects. */
template <typename Self, typename Interface>
struct HostObject : Interface
{
    virtual ~HostObject() = default;

    uint32 PLUGIN_API addRef() override { return ++refCount; }

    uint32 PLUGIN_API release() override
    {
        const auto remaining = --refCount;

        if (remaining == 0)
            delete static_cast<Self*> (this);

        return remaining;
    }

    /** Answers a query for FUnknown or for the object's one interface, `ownIid`, with the object
        (adding a reference); kNoInterface for any other. */
    tresult answerQuery (const TUID iid, const TUID ownIid, void** obj)
    {
        if (! sameId (iid, FUnknown_iid) && ! sameId (iid, ownIid))
        {
            *obj = nullptr;
            return kNoInterface;
        }

        *obj = static_cast<Interface*> (this);
        addRef();
        return kResultOk;
    }

    std::atomic<uint32> refCount { 1 };
};

/** A memory stream as hosts hand states to plug-ins. Optionally reports a size of its own (a
    host whose size query lies), fails every read after a number of bytes, or cannot seek. */
class MemoryStream final : public HostObject<MemoryStream, IBStream>,
                           public ISizeableStream
{
public:
    MemoryStream() = default;
    explicit MemoryStream (std::vector<unsigned char> contents) : bytes (std::move (contents)) {}

    uint32 PLUGIN_API addRef() override { return HostObject::addRef(); }
    uint32 PLUGIN_API release() override { return HostObject::release(); }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (sameId (iid, FUnknown_iid) || sameId (iid, IBStream_iid))
            *obj = static_cast<IBStream*> (this);
        else if (sameId (iid, ISizeableStream_iid) && ! hideSize)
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
        if (position >= failReadsFrom)
        {
            if (numBytesRead != nullptr)
                *numBytesRead = 0;

            return kResultFalse;
        }

        const auto end = std::min ({ (int64) bytes.size(), position + std::max (0, numBytes), failReadsFrom });
        const auto count = (int32) std::max ((int64) 0, end - position);

        if (count > 0)
            std::memcpy (buffer, bytes.data() + position, (size_t) count);

        position += count;

        if (numBytesRead != nullptr)
            *numBytesRead = count;

        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        const auto* data = static_cast<const unsigned char*> (buffer);

        if (position + numBytes > (int64) bytes.size())
            bytes.resize ((size_t) (position + numBytes));

        std::copy (data, data + numBytes, bytes.begin() + position);
        position += numBytes;

        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;

        return kResultOk;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        if (! canSeek)
            return kResultFalse;

        const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position
                                                                      : (int64) bytes.size();
        position = std::clamp (base + pos, (int64) 0, (int64) bytes.size());

        if (result != nullptr)
            *result = position;

        return kResultOk;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        *pos = position;
        return kResultOk;
    }

    tresult PLUGIN_API getStreamSize (int64& size) override
    {
        size = reportedSize >= 0 ? reportedSize : (int64) bytes.size();
        return kResultOk;
    }

    tresult PLUGIN_API setStreamSize (int64 size) override
    {
        bytes.resize ((size_t) size);
        return kResultOk;
    }

    std::vector<unsigned char> bytes;
    int64 position = 0;
    int64 reportedSize = -1; ///< the size the size query answers; -1 for the real one
    int64 failReadsFrom = INT64_MAX; ///< reads fail from this position on
    bool hideSize = false; ///< no size query at all
    bool canSeek = true;
};

//==============================================================================
/** One parameter's queue of points for a block. */
class ParamValueQueue final : public HostObject<ParamValueQueue, Vst::IParamValueQueue>
{
public:
    ParamValueQueue (Vst::ParamID paramId, std::vector<std::pair<int32, double>> pointsToGive)
        : id (paramId), points (std::move (pointsToGive)) {}

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        return answerQuery (iid, Vst::IParamValueQueue_iid, obj);
    }

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return (int32) points.size(); }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= (int32) points.size())
            return kResultFalse;

        sampleOffset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return kResultTrue;
    }

    tresult PLUGIN_API addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index) override
    {
        index = (int32) points.size();
        points.emplace_back (sampleOffset, value);
        return kResultTrue;
    }

    Vst::ParamID id;
    std::vector<std::pair<int32, double>> points;
};

/** The parameter changes of one block: one queue per parameter. */
class ParameterChanges final : public HostObject<ParameterChanges, Vst::IParameterChanges>
{
public:
    ~ParameterChanges() override
    {
        for (auto* queue : queues)
            queue->release();
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        return answerQuery (iid, Vst::IParameterChanges_iid, obj);
    }

    int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < (int32) queues.size() ? queues[(size_t) index] : nullptr;
    }

    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        for (size_t i = 0; i < queues.size(); ++i)
        {
            if (queues[i]->id == id)
            {
                index = (int32) i;
                return queues[i];
            }
        }

        index = (int32) queues.size();
        queues.push_back (new ParamValueQueue (id, {}));
        return queues.back();
    }

    /** Adds a queue with these points (sample offset, normalised value). */
    void add (Vst::ParamID id, std::vector<std::pair<int32, double>> points)
    {
        queues.push_back (new ParamValueQueue (id, std::move (points)));
    }

    std::vector<ParamValueQueue*> queues;
};

/** A host's attribute list of a message: integers only, as the plug-in's messages carry. */
class AttributeList final : public HostObject<AttributeList, Vst::IAttributeList>
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        return answerQuery (iid, Vst::IAttributeList_iid, obj);
    }

    tresult PLUGIN_API setInt (AttrID id, int64 value) override
    {
        integers[id] = value;
        return kResultTrue;
    }

    tresult PLUGIN_API getInt (AttrID id, int64& value) override
    {
        const auto found = integers.find (id);

        if (found == integers.end())
            return kResultFalse;

        value = found->second;
        return kResultTrue;
    }

    tresult PLUGIN_API setFloat (AttrID, double) override { return kResultFalse; }
    tresult PLUGIN_API getFloat (AttrID, double&) override { return kResultFalse; }
    tresult PLUGIN_API setString (AttrID, const Vst::TChar*) override { return kResultFalse; }
    tresult PLUGIN_API getString (AttrID, Vst::TChar*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API setBinary (AttrID, const void*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API getBinary (AttrID, const void*&, uint32&) override { return kResultFalse; }

    std::map<std::string, int64> integers;
};

/** A host's message between the plug-in's component and controller; a hostile one may have no
    attribute list. */
class Message final : public HostObject<Message, Vst::IMessage>
{
public:
    ~Message() override { attributes->release(); }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        return answerQuery (iid, Vst::IMessage_iid, obj);
    }

    FIDString PLUGIN_API getMessageID() override { return id.c_str(); }
    void PLUGIN_API setMessageID (FIDString newId) override { id = newId != nullptr ? newId : ""; }
    Vst::IAttributeList* PLUGIN_API getAttributes() override { return withoutAttributes ? nullptr : attributes; }

    std::string id;
    AttributeList* attributes = new AttributeList();
    bool withoutAttributes = false;
};

/** A host's relay between the controller's and the component's connection points, as hosts that
    do not connect them directly have: it keeps every message it is sent. */
class MessageRelay final : public HostObject<MessageRelay, Vst::IConnectionPoint>
{
public:
    ~MessageRelay() override
    {
        for (auto* message : received)
            message->release();
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        return answerQuery (iid, Vst::IConnectionPoint_iid, obj);
    }

    tresult PLUGIN_API connect (Vst::IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API disconnect (Vst::IConnectionPoint*) override { return kResultOk; }

    tresult PLUGIN_API notify (Vst::IMessage* message) override
    {
        message->addRef();
        received.push_back (message);
        return kResultOk;
    }

    std::vector<Vst::IMessage*> received;
};

/** The host application the component is initialised with; it makes messages for the plug-in. */
class HostApplication final : public HostObject<HostApplication, Vst::IHostApplication>
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        return answerQuery (iid, Vst::IHostApplication_iid, obj);
    }

    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char* text = "Raw test host";
        int i = 0;

        for (; text[i] != 0; ++i)
            name[i] = (Vst::TChar) text[i];

        name[i] = 0;
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (TUID cid, TUID iid, void** obj) override
    {
        if (sameId (cid, Vst::IMessage_iid) && sameId (iid, Vst::IMessage_iid))
        {
            *obj = static_cast<Vst::IMessage*> (new Message());
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }
};

//==============================================================================
/** A loaded VST 3 module and its factory. */
class Module
{
public:
    explicit Module (const std::string& path)
    {
        handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
        {
            error = dlerror();
            return;
        }

        if (auto* entry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry")))
            entered = entry (handle);

        if (auto* getFactory = reinterpret_cast<IPluginFactory*(PLUGIN_API*) ()> (dlsym (handle, "GetPluginFactory")))
            factory.reset (getFactory());
    }

    ~Module()
    {
        factory.reset();

        // The module stays loaded: the framework's threads and singletons live until the process
        // ends, as in a host that keeps plug-in libraries loaded.
        if (entered)
            if (auto* exitModule = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
                exitModule();
    }

    /** The exported factory function itself (for the tests of its reference counting). */
    IPluginFactory* callGetPluginFactory() const
    {
        auto* getFactory = reinterpret_cast<IPluginFactory*(PLUGIN_API*) ()> (dlsym (handle, "GetPluginFactory"));
        return getFactory != nullptr ? getFactory() : nullptr;
    }

    void* handle = nullptr;
    bool entered = false;
    std::string error;
    Ref<IPluginFactory> factory;
};

/** An audio component created from a factory, initialised, with its audio-processor interface. */
struct Component
{
    Component (IPluginFactory& factory, const TUID classId)
    {
        void* created = nullptr;

        if (factory.createInstance (reinterpret_cast<FIDString> (classId), reinterpret_cast<FIDString> (Vst::IComponent_iid), &created) != kResultOk)
            return;

        component.reset (static_cast<Vst::IComponent*> (created));
        processor.reset (query<Vst::IAudioProcessor> (component.get(), Vst::IAudioProcessor_iid));
        host = new HostApplication();
        initialised = component->initialize (host) == kResultOk;
    }

    ~Component()
    {
        processor.reset();

        if (component)
        {
            component->setActive (false);
            component->terminate();
        }

        component.reset();

        if (host != nullptr)
            host->release();
    }

    /** Arranges the buses, activates them, sets up processing and activates the component. */
    bool start (std::vector<Vst::SpeakerArrangement> inputs, Vst::SpeakerArrangement output, bool sideChainActive, double rate = 48000.0, int32 maxBlock = 512)
    {
        if (processor->setBusArrangements (inputs.data(), (int32) inputs.size(), &output, 1) != kResultTrue)
            return false;

        component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
        component->activateBus (Vst::kAudio, Vst::kInput, 1, sideChainActive);
        component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);

        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlock, rate };

        if (processor->setupProcessing (setup) != kResultTrue)
            return false;

        return component->setActive (true) == kResultOk && processor->setProcessing (true) == kResultOk;
    }

    /** The component's state as a host saves it. */
    std::vector<unsigned char> saveState() const
    {
        auto* stream = new MemoryStream();
        component->getState (stream);
        auto bytes = stream->bytes;
        stream->release();
        return bytes;
    }

    /** Hands the component a state; the answer of setState. */
    tresult loadState (std::vector<unsigned char> bytes) const
    {
        auto* stream = new MemoryStream (std::move (bytes));
        const auto result = component->setState (stream);
        stream->release();
        return result;
    }

    Ref<Vst::IComponent> component;
    Ref<Vst::IAudioProcessor> processor;
    HostApplication* host = nullptr;
    bool initialised = false;
};

/** The class ID of the audio component: "VST", the plug-in code 'Ok7r', then "Orvane K7" with
    its capitals lowered. */
inline const TUID componentClass = { 0x56, 0x53, 0x54, 0x4f, 0x6b, 0x37, 0x72, 0x6f, 0x72, 0x76, 0x61, 0x6e, 0x65, 0x20, 0x6b, 0x37 };

/** The edit controller's: the same with "VSE". */
inline const TUID controllerClass = { 0x56, 0x53, 0x45, 0x4f, 0x6b, 0x37, 0x72, 0x6f, 0x72, 0x76, 0x61, 0x6e, 0x65, 0x20, 0x6b, 0x37 };

/** An edit controller created from a factory and initialised with a host application. */
struct Controller
{
    Controller (IPluginFactory& factory, const TUID classId)
    {
        void* created = nullptr;

        if (factory.createInstance (reinterpret_cast<FIDString> (classId), reinterpret_cast<FIDString> (Vst::IEditController_iid), &created) != kResultOk)
            return;

        controller.reset (static_cast<Vst::IEditController*> (created));
        connection.reset (query<Vst::IConnectionPoint> (controller.get(), Vst::IConnectionPoint_iid));
        initialised = controller->initialize (host) == kResultOk;
    }

    ~Controller()
    {
        if (connected)
            connection->disconnect (relay);

        connection.reset();

        if (controller)
            controller->terminate();

        controller.reset();
        relay->release();
        host->release();
    }

    /** Connects the controller to a host relay; the message it sends there (the framework's
        hand-over of the controller), or null. */
    Vst::IMessage* handOver()
    {
        connected = connection->connect (relay) == kResultOk;
        return relay->received.size() == 1 ? relay->received.front() : nullptr;
    }

    HostApplication* host = new HostApplication();
    MessageRelay* relay = new MessageRelay();
    Ref<Vst::IEditController> controller;
    Ref<Vst::IConnectionPoint> connection;
    bool initialised = false;
    bool connected = false;
};

/** Host-side audio buffers of one block: one vector per channel of each bus. */
struct Block
{
    /** Buses as channel counts: main input, side chain, output. */
    Block (std::vector<int> inputChannels, int outputChannels, int numSamples)
        : samples (numSamples)
    {
        for (auto channels : inputChannels)
            inputs.emplace_back ((size_t) channels, std::vector<float> ((size_t) numSamples, 0.0f));

        outputs.emplace_back ((size_t) outputChannels, std::vector<float> ((size_t) numSamples, 0.0f));
    }

    /** Runs the block through the processor, with optional parameter changes; `edit` may change
        the call's record before it is made. */
    tresult process (Vst::IAudioProcessor& processor, Vst::IParameterChanges* changes = nullptr, const std::function<void (Vst::ProcessData&)>& edit = {})
    {
        std::vector<std::vector<float*>> inputPointers, outputPointers;
        std::vector<Vst::AudioBusBuffers> inputBuses, outputBuses;

        for (auto* busList : { &inputs, &outputs })
        {
            auto& pointers = busList == &inputs ? inputPointers : outputPointers;

            for (auto& bus : *busList)
            {
                pointers.emplace_back();

                for (auto& channel : bus)
                    pointers.back().push_back (channel.data());
            }
        }

        for (size_t b = 0; b < inputs.size(); ++b)
        {
            Vst::AudioBusBuffers bus {};
            bus.numChannels = (int32) inputs[b].size();
            bus.channelBuffers32 = inputPointers[b].data();
            inputBuses.push_back (bus);
        }

        for (size_t b = 0; b < outputs.size(); ++b)
        {
            Vst::AudioBusBuffers bus {};
            bus.numChannels = (int32) outputs[b].size();
            bus.channelBuffers32 = outputPointers[b].data();
            outputBuses.push_back (bus);
        }

        Vst::ProcessData data {};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = samples;
        data.numInputs = (int32) inputBuses.size();
        data.numOutputs = (int32) outputBuses.size();
        data.inputs = inputBuses.data();
        data.outputs = outputBuses.data();
        data.inputParameterChanges = changes;

        if (edit)
            edit (data);

        return processor.process (data);
    }

    std::vector<float>& in (int bus, int channel) { return inputs[(size_t) bus][(size_t) channel]; }
    std::vector<float>& out (int channel) { return outputs[0][(size_t) channel]; }

    int samples;
    std::vector<std::vector<std::vector<float>>> inputs, outputs;
};

//==============================================================================
// The component state as this plug-in writes it: the 'VstW' header (16 bytes: the magic, the
// size of the rest (8), the version (1) and the bypass), a VST 2 bank header (160 bytes), then
// the chunk: the processor's block ("VC2!", length, XML text, zero) and the framework's private
// section.
constexpr size_t bankOffset = 16;
constexpr size_t chunkOffset = bankOffset + 160;

inline uint32 bigEndianAt (const std::vector<unsigned char>& b, size_t at)
{
    return ((uint32) b[at] << 24) | ((uint32) b[at + 1] << 16) | ((uint32) b[at + 2] << 8) | b[at + 3];
}

inline void putBigEndian (std::vector<unsigned char>& b, size_t at, uint32 value)
{
    for (int i = 0; i < 4; ++i)
        b[at + (size_t) i] = (unsigned char) (value >> (24 - 8 * i));
}

inline uint32 littleEndianAt (const std::vector<unsigned char>& b, size_t at)
{
    return (uint32) b[at] | ((uint32) b[at + 1] << 8) | ((uint32) b[at + 2] << 16) | ((uint32) b[at + 3] << 24);
}

/** The XML text of a state as this plug-in writes it (empty when it is not in that form). */
inline std::string stateText (const std::vector<unsigned char>& state)
{
    if (state.size() < chunkOffset + 8 || std::memcmp (state.data() + chunkOffset, "VC2!", 4) != 0)
        return {};

    const auto length = littleEndianAt (state, chunkOffset + 4);

    if (chunkOffset + 8 + length > state.size())
        return {};

    return std::string (reinterpret_cast<const char*> (state.data()) + chunkOffset + 8, length);
}

/** A state with another XML text in place of the original one, every size field following. */
inline std::vector<unsigned char> withStateText (const std::vector<unsigned char>& state, const std::string& text)
{
    const auto oldLength = littleEndianAt (state, chunkOffset + 4);
    const auto oldBlockEnd = chunkOffset + 8 + oldLength + 1;

    const auto rest = state.size() - oldBlockEnd;
    std::vector<unsigned char> result (chunkOffset + 8 + text.size() + 1 + rest);
    std::memcpy (result.data(), state.data(), chunkOffset);
    std::memcpy (result.data() + chunkOffset, "VC2!", 4);

    for (size_t i = 0; i < 4; ++i)
        result[chunkOffset + 4 + i] = (unsigned char) (text.size() >> (8 * i));

    std::memcpy (result.data() + chunkOffset + 8, text.data(), text.size());
    result[chunkOffset + 8 + text.size()] = 0;
    std::memcpy (result.data() + chunkOffset + 9 + text.size(), state.data() + oldBlockEnd, rest);

    const auto chunkSize = (uint32) (result.size() - chunkOffset);
    putBigEndian (result, bankOffset + 4, 160 - 8 + chunkSize); // the bank's byte size
    putBigEndian (result, bankOffset + 156, chunkSize);
    return result;
}

/** The text of an attribute of the state's element (empty when absent). */
inline std::string attribute (const std::string& text, const std::string& name)
{
    const auto key = " " + name + "=\"";
    const auto at = text.find (key);

    if (at == std::string::npos)
        return {};

    const auto start = at + key.size();
    return text.substr (start, text.find ('"', start) - start);
}

/** A state text with one attribute's value replaced. */
inline std::string withAttribute (std::string text, const std::string& name, const std::string& value)
{
    const auto key = " " + name + "=\"";
    const auto start = text.find (key) + key.size();
    return text.replace (start, text.find ('"', start) - start, value);
}
} // namespace Vst3RawHost
