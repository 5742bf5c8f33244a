/*
 * Records each call the plugin's description code makes on fake collection, effect, component and
 * property-map objects as an "object.name(arguments)" line in a shared log. It also keeps what a
 * host later needs: the process callback and its property map, the fields by index, and the proc
 * pointers. describe() runs the plugin's GetEffectDescriptions against a fresh Collection. An
 * Instance then picks the component whose map carries the requested native ID, creates and
 * initializes the effect parameters through the registered create proc, and run() lays out one
 * context of field pointers and calls the process callback on it. Controller::PostPacket writes
 * into the same per-field storage the context points at, so a posted packet is seen by the next
 * block.
 */
#include "FakeAAXHost.h"

#include "AAXDescription.h"
#include "OrvaneK77RIdentity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace FakeAAXHost
{
namespace
{
    // Builds one log line, for example call ("Component0", "AddAudioIn", "3") gives
    // "Component0.AddAudioIn(3)".
    std::string call (const std::string& object, const std::string& name, const std::string& arguments = {})
    {
        return object + "." + name + "(" + arguments + ")";
    }

    // Puts ", " only between parts, so { "1", "2" } gives "1, 2", one part gives itself and an
    // empty list gives an empty string.
    std::string join (std::initializer_list<std::string> parts)
    {
        std::string text;

        for (const auto& part : parts)
            text += (text.empty() ? "" : ", ") + part;

        return text;
    }

    // The channels a host gives for a stem: the count its composition carries.
    int hostChannelsOf (AAX_EStemFormat stem)
    {
        // Only the low 16 bits of the stem value count, so the result is always in 0 to 65535
        // whatever the upper bits hold.
        return (int) ((std::uint32_t) stem & 0xffffu);
    }
} // namespace

// Renders a four-character code as the same decimal text AddProperty logs for a value, so expected
// log lines can be built from it.
std::string code (const char (&fourCharacters)[5])
{
    return std::to_string ((AAX_CPropertyValue) OrvaneK77RIdentity::fourCharCode (fourCharacters));
}

//==============================================================================
AAX_Result PropertyMap::AddProperty (AAX_EProperty property, AAX_CPropertyValue value)
{
    // Properties keep their order and duplicates. The id and value are logged as decimal numbers.
    log.push_back (call (name, "AddProperty", join ({ std::to_string (property), std::to_string (value) })));
    properties.emplace_back (property, value);
    return AAX_SUCCESS;
}

// Returns the first value added for the property, so a later AddProperty with the same id does not
// change what is found. Returns nullopt if the property was never added.
std::optional<AAX_CPropertyValue> PropertyMap::value (AAX_EProperty property) const
{
    for (const auto& [id, value] : properties)
        if (id == property)
            return value;

    return std::nullopt;
}

//==============================================================================
AAX_Result ComponentDescriptor::AddAudioIn (AAX_CFieldIndex field)
{
    log.push_back (call (name, "AddAudioIn", std::to_string (field)));
    // Audio inputs and outputs take a pointer's size because their context slot holds the address
    // of a channel-pointer array. A field index added again replaces the earlier kind and size.
    fields[field] = { FieldKind::audioIn, sizeof (void*) };
    return AAX_SUCCESS;
}

AAX_Result ComponentDescriptor::AddAudioOut (AAX_CFieldIndex field)
{
    log.push_back (call (name, "AddAudioOut", std::to_string (field)));
    fields[field] = { FieldKind::audioOut, sizeof (void*) };
    return AAX_SUCCESS;
}

AAX_Result ComponentDescriptor::AddAudioBufferLength (AAX_CFieldIndex field)
{
    log.push_back (call (name, "AddAudioBufferLength", std::to_string (field)));
    fields[field] = { FieldKind::bufferLength, sizeof (std::int32_t) };
    return AAX_SUCCESS;
}

AAX_Result ComponentDescriptor::AddDataInPort (AAX_CFieldIndex field, std::uint32_t sizeInBytes, std::int32_t portType)
{
    log.push_back (call (name, "AddDataInPort", join ({ std::to_string (field), std::to_string (sizeInBytes), std::to_string (portType) })));
    // Instance allocates this many zeroed bytes for the port, and PostPacket rejects packets
    // larger than it.
    fields[field] = { FieldKind::dataInPort, sizeInBytes };
    return AAX_SUCCESS;
}

AAX_Result ComponentDescriptor::AddSideChainIn (AAX_CFieldIndex field)
{
    log.push_back (call (name, "AddSideChainIn", std::to_string (field)));
    // The context slot for this field points at an int32 that carries run's sideChainField
    // argument.
    fields[field] = { FieldKind::sideChainIn, sizeof (std::int32_t) };
    return AAX_SUCCESS;
}

AAX_Result ComponentDescriptor::AddPrivateData (AAX_CFieldIndex field, std::int32_t sizeInBytes, std::int32_t options)
{
    log.push_back (call (name, "AddPrivateData", join ({ std::to_string (field), std::to_string (sizeInBytes), std::to_string (options) })));
    // A negative size is clamped, so -8 gives a zero-byte field.
    fields[field] = { FieldKind::privateData, (std::uint32_t) std::max (0, sizeInBytes) };
    return AAX_SUCCESS;
}

AAX_IPropertyMap* ComponentDescriptor::NewPropertyMap()
{
    log.push_back (call (name, "NewPropertyMap"));

    // With givePropertyMap off the call is still logged but hands back null.
    if (! givePropertyMap)
        return nullptr;

    // Each map sits behind its own unique_ptr, so the returned pointer stays valid as more maps
    // are added.
    propertyMaps.push_back (std::make_unique<PropertyMap> (log, name + ".Properties"));
    return propertyMaps.back().get();
}

AAX_Result ComponentDescriptor::AddProcessProc_Native (AAX_CProcessProc process,
                                                       AAX_IPropertyMap* properties,
                                                       AAX_CInitProc instanceInit,
                                                       AAX_CBackgroundProc background,
                                                       std::uint32_t* instanceDataSize)
{
    // A map of another type casts to null and is logged as "null". Otherwise its position is
    // logged, so the second map made here shows as "properties1".
    const auto* map = dynamic_cast<const PropertyMap*> (properties);
    const auto mapIndex = std::find_if (propertyMaps.begin(), propertyMaps.end(), [&] (auto& p)
                                        { return p.get() == map; });

    // Only whether each argument is null is logged, not pointer values, so log lines match across
    // runs.
    log.push_back (call (name,
                         "AddProcessProc_Native",
                         join ({ process != nullptr ? "callback" : "null",
                                 map != nullptr ? "properties" + std::to_string (mapIndex - propertyMaps.begin()) : "null",
                                 instanceInit != nullptr ? "init" : "null",
                                 background != nullptr ? "background" : "null",
                                 instanceDataSize != nullptr ? "size" : "null" })));
    // A later registration replaces the callback and map, so the last one made is the one Instance
    // uses.
    processProc = process;
    processProperties = map;
    return AAX_SUCCESS;
}

//==============================================================================
AAX_Result EffectDescriptor::AddName (const char* name)
{
    log.push_back (call ("Effect", "AddName", name));
    return AAX_SUCCESS;
}

AAX_Result EffectDescriptor::AddCategory (std::uint32_t category)
{
    log.push_back (call ("Effect", "AddCategory", std::to_string (category)));
    return AAX_SUCCESS;
}

AAX_Result EffectDescriptor::AddResourceInfo (std::uint32_t resourceType, const char* fileName)
{
    log.push_back (call ("Effect", "AddResourceInfo", join ({ std::to_string (resourceType), fileName })));
    return AAX_SUCCESS;
}

AAX_Result EffectDescriptor::AddProcPtr (AAX_CProcPtr function, std::int32_t procPtrID)
{
    log.push_back (call ("Effect", "AddProcPtr", join ({ function != nullptr ? "function" : "null", std::to_string (procPtrID) })));
    // Keyed by ID; a second AddProcPtr with the same ID replaces the first.
    procPtrs[procPtrID] = function;
    return AAX_SUCCESS;
}

AAX_IComponentDescriptor* EffectDescriptor::NewComponentDescriptor()
{
    // The request number grows even for withheld requests, so withheld numbers and component names
    // count every call, starting at 0.
    const auto request = componentRequests++;
    log.push_back (call ("Effect", "NewComponentDescriptor"));

    if (std::find (withheldComponents.begin(), withheldComponents.end(), request) != withheldComponents.end())
        return nullptr;

    owned.push_back (std::make_unique<ComponentDescriptor> (log, "Component" + std::to_string (request)));
    return owned.back().get();
}

AAX_Result EffectDescriptor::AddComponent (AAX_IComponentDescriptor* component)
{
    // A null or foreign component is logged as "unknown" and is not added, so
    // componentWithNativeID never sees it.
    const auto* ours = dynamic_cast<const ComponentDescriptor*> (component);
    const auto found = std::find_if (owned.begin(), owned.end(), [&] (auto& c)
                                     { return c.get() == ours; });
    log.push_back (call ("Effect", "AddComponent", found != owned.end() ? "Component" + std::to_string (found - owned.begin()) : "unknown"));

    if (ours != nullptr)
        components.push_back (ours);

    return AAX_SUCCESS;
}

// Components without a process map are skipped. A map lacking the native ID property yields
// nullopt, which never equals the ID. The first match in AddComponent order wins.
const ComponentDescriptor* EffectDescriptor::componentWithNativeID (AAX_CTypeID nativeID) const
{
    for (const auto* component : components)
        if (component->processProperties != nullptr
            && component->processProperties->value (AAX_eProperty_PlugInID_Native) == (AAX_CPropertyValue) nativeID)
            return component;

    return nullptr;
}

//==============================================================================
AAX_IEffectDescriptor* Collection::NewDescriptor()
{
    // Logged even when giveEffectDescriptor is off and null is returned.
    log.push_back (call ("Collection", "NewDescriptor"));

    if (! giveEffectDescriptor)
        return nullptr;

    owned.push_back (std::make_unique<EffectDescriptor> (log));
    // Copied at creation, so changing the collection's list afterwards does not affect descriptors
    // already made.
    owned.back()->withheldComponents = withheldComponents;
    return owned.back().get();
}

AAX_Result Collection::AddEffect (const char* effectID, AAX_IEffectDescriptor* descriptor)
{
    // Only the last added effect is kept; one of another type leaves effect null and is logged as
    // "unknown".
    effect = dynamic_cast<const EffectDescriptor*> (descriptor);
    log.push_back (call ("Collection", "AddEffect", join ({ effectID, effect != nullptr ? "Effect" : "unknown" })));
    return AAX_SUCCESS;
}

AAX_Result Collection::SetManufacturerName (const char* name)
{
    log.push_back (call ("Collection", "SetManufacturerName", name));
    return AAX_SUCCESS;
}

AAX_Result Collection::AddPackageName (const char* name)
{
    log.push_back (call ("Collection", "AddPackageName", name));
    return AAX_SUCCESS;
}

AAX_Result Collection::SetPackageVersion (std::uint32_t version)
{
    log.push_back (call ("Collection", "SetPackageVersion", std::to_string (version)));
    return AAX_SUCCESS;
}

std::unique_ptr<Collection> describe()
{
    auto collection = std::make_unique<Collection>();
    // A failing result is reported without stopping, and the collection is returned as far as it
    // was filled.
    EXPECT_EQ (GetEffectDescriptions (collection.get()), AAX_SUCCESS);
    return collection;
}

//==============================================================================
AAX_Result Controller::GetSampleRate (float* rate) const
{
    // With sampleRateThrows set, the exception propagates out of the plugin's call and *rate is
    // left unchanged.
    if (sampleRateThrows)
        throw std::runtime_error ("the host failed");

    *rate = sampleRate;
    return AAX_SUCCESS;
}

AAX_Result Controller::GetInputStemFormat (AAX_EStemFormat* stem) const
{
    // With no stem set, *stem is left untouched and success is still returned.
    if (inputStem)
        *stem = *inputStem;

    return AAX_SUCCESS;
}

AAX_Result Controller::GetOutputStemFormat (AAX_EStemFormat* stem) const
{
    if (outputStem)
        *stem = *outputStem;

    return AAX_SUCCESS;
}

AAX_Result Controller::SetSignalLatency (std::int32_t samples)
{
    // Every report is appended, so the whole sequence of latencies stays readable.
    reportedLatencies.push_back (samples);
    return AAX_SUCCESS;
}

AAX_Result Controller::PostPacket (AAX_CFieldIndex field, const void* data, std::uint32_t size)
{
    // Only data-in ports and private data have storage, so audio, length, side-chain and unknown
    // fields are refused.
    if (fieldStorage == nullptr || fieldStorage->count (field) == 0)
        return AAX_ERROR_NULL_OBJECT;

    auto& target = (*fieldStorage)[field];

    // A smaller packet overwrites only its prefix. Posting 4 bytes into an 8-byte field keeps
    // bytes 4 to 7 from before.
    if (size > target.size())
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;

    std::memcpy (target.data(), data, size);
    return AAX_SUCCESS;
}

//==============================================================================
namespace
{
    const ComponentDescriptor& findComponent (const Collection& collection, AAX_CTypeID nativeID)
    {
        // Throws when no effect was added or no component carries the ID, so the Instance is never
        // built.
        const auto* component = collection.effect != nullptr ? collection.effect->componentWithNativeID (nativeID) : nullptr;

        if (component == nullptr)
            throw std::runtime_error ("no component with that native ID");

        return *component;
    }
} // namespace

Instance::Instance (const Collection& collection,
                    AAX_CTypeID nativeID,
                    float sampleRate,
                    std::optional<AAX_EStemFormat> inputStem,
                    std::optional<AAX_EStemFormat> outputStem)
    : component (findComponent (collection, nativeID))
{
    controller.sampleRate = sampleRate;
    // Explicit stems win; otherwise the component's map gives them. processProperties is non-null
    // here because findComponent only returns components with a map. An absent property stays
    // nullopt, and the controller then leaves the caller's stem untouched.
    controller.inputStem = inputStem ? inputStem : component.processProperties->value (AAX_eProperty_InputStemFormat);
    controller.outputStem = outputStem ? outputStem : component.processProperties->value (AAX_eProperty_OutputStemFormat);
    // The controller writes posted packets straight into the buffers the process contexts point
    // at.
    controller.fieldStorage = &storage;

    // Only ports and private data get bytes, zeroed and of the declared size.
    for (const auto& [index, field] : component.fields)
        if (field.kind == ComponentDescriptor::FieldKind::dataInPort || field.kind == ComponentDescriptor::FieldKind::privateData)
            storage[index].assign (field.size, 0);

    outputChannels = hostChannelsOf (controller.outputStem.value_or (AAX_eStemFormat_None));

    using CreateEffect = AAX_CEffectParameters* (*) ();
    // at() throws std::out_of_range if no create proc was registered. The created object is owned
    // by effectParameters and initialized against this instance's controller.
    const auto create = reinterpret_cast<CreateEffect> (collection.effect->procPtrs.at (kAAX_ProcPtrID_Create_EffectParameters));
    effectParameters.reset (create());
    EXPECT_EQ (effectParameters->Initialize (&controller), AAX_SUCCESS);
}

Instance::~Instance() = default;

std::vector<void*>& Instance::contextFor (const juce::AudioBuffer<float>& mainInputs, const float* sideChain, std::int32_t sideChainField)
{
    // The side-chain pointer, possibly null, is always appended after the main channels, so two
    // main channels give three entries with the side chain at index 2.
    inputPointers.clear();

    for (int c = 0; c < mainInputs.getNumChannels(); ++c)
        inputPointers.push_back (const_cast<float*> (mainInputs.getReadPointer (c)));

    inputPointers.push_back (const_cast<float*> (sideChain));

    outputs.setSize (outputChannels, mainInputs.getNumSamples());

    // Outputs are refilled with 0.25 each block, so samples the plugin does not write show as 0.25
    // rather than silence.
    for (int c = 0; c < outputChannels; ++c)
        juce::FloatVectorOperations::fill (outputs.getWritePointer (c), 0.25f, outputs.getNumSamples());

    // An array of exactly the host's outputs, never null (empty for none), so that a read past it
    // is caught by the address sanitizer.
    outputPointers = std::make_unique<float*[]> ((size_t) outputChannels);
    std::copy_n (outputs.getArrayOfWritePointers(), outputChannels, outputPointers.get());
    length = mainInputs.getNumSamples();
    sideChainValue = sideChainField;

    // One slot per index up to the highest field index, which is the last key because fields are
    // ordered by index. Unused indices stay null.
    fields.assign ((size_t) (component.fields.rbegin()->first + 1), nullptr);

    for (const auto& [index, field] : component.fields)
    {
        // Every slot points at storage owned by this instance, which stays in place until the next
        // contextFor.
        auto& slot = fields[(size_t) index];

        switch (field.kind)
        {
            case ComponentDescriptor::FieldKind::audioIn:
                slot = inputPointers.data();
                break;
            case ComponentDescriptor::FieldKind::audioOut:
                slot = outputPointers.get();
                break;
            case ComponentDescriptor::FieldKind::bufferLength:
                slot = &length;
                break;
            case ComponentDescriptor::FieldKind::sideChainIn:
                slot = &sideChainValue;
                break;
            case ComponentDescriptor::FieldKind::dataInPort:
            case ComponentDescriptor::FieldKind::privateData:
                slot = storage[index].data();
                break;
        }
    }

    return fields;
}

juce::AudioBuffer<float> Instance::run (const juce::AudioBuffer<float>& mainInputs, const float* sideChain, std::int32_t sideChainField, bool sideChainSlot)
{
    contextFor (mainInputs, sideChain, sideChainField);

    // A host that gives no side-chain slot: the input array ends with the main inputs (copied to
    // an array of exactly that size, so that a read past it is caught by the address sanitizer).
    std::unique_ptr<float*[]> mainOnly;

    if (! sideChainSlot)
    {
        // Copies every entry but the trailing side-chain pointer and points each audio-in field at
        // this shorter array. It lives until run returns, after the callback has used it.
        mainOnly = std::make_unique<float*[]> ((size_t) mainInputs.getNumChannels());
        std::copy (inputPointers.begin(), inputPointers.end() - 1, mainOnly.get());

        for (const auto& [index, field] : component.fields)
            if (field.kind == ComponentDescriptor::FieldKind::audioIn)
                fields[(size_t) index] = mainOnly.get();
    }

    // One context per call: the callback gets begin and end pointers over a single instance.
    void* const instances[] = { fields.data() };
    component.processProc (instances, instances + 1);
    // Returns by value, so the AudioBuffer copy keeps its samples when the next run refills
    // outputs.
    return outputs;
}
} // namespace FakeAAXHost
