#pragma once

// A fake AAX host of our own for the adapter's tests: it records every description call in order
// with its values, and runs effect instances as a host does (controller, context fields, packets,
// algorithm callback).

#include "standin/AAX_CEffectParameters.h"
#include "standin/AAX_ICollection.h"
#include "standin/AAX_IEffectGUI.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace FakeAAXHost
{
/** A four-character code as the decimal number the call records show. */
std::string code (const char (&fourCharacters)[5]);

/** The description calls in order, each as "Object.Call(arguments)". */
using CallLog = std::vector<std::string>;

class PropertyMap final : public AAX_IPropertyMap
{
public:
    PropertyMap (CallLog& log, std::string name) : log (log), name (std::move (name)) {}

    AAX_Result AddProperty (AAX_EProperty property, AAX_CPropertyValue value) override;

    /** The properties in the order they were added. */
    std::vector<std::pair<AAX_EProperty, AAX_CPropertyValue>> properties;

    /** A property's value, if added. */
    std::optional<AAX_CPropertyValue> value (AAX_EProperty property) const;

private:
    CallLog& log;
    std::string name;
};

class ComponentDescriptor final : public AAX_IComponentDescriptor
{
public:
    /** What a context field holds. */
    enum class FieldKind
    {
        audioIn,
        audioOut,
        bufferLength,
        dataInPort,
        sideChainIn,
        privateData
    };

    struct Field
    {
        FieldKind kind;
        std::uint32_t size;
    };

    ComponentDescriptor (CallLog& log, std::string name) : log (log), name (std::move (name)) {}

    AAX_Result AddAudioIn (AAX_CFieldIndex field) override;
    AAX_Result AddAudioOut (AAX_CFieldIndex field) override;
    AAX_Result AddAudioBufferLength (AAX_CFieldIndex field) override;
    AAX_Result AddDataInPort (AAX_CFieldIndex field, std::uint32_t sizeInBytes, std::int32_t portType) override;
    AAX_Result AddSideChainIn (AAX_CFieldIndex field) override;
    AAX_Result AddPrivateData (AAX_CFieldIndex field, std::int32_t sizeInBytes, std::int32_t options) override;
    AAX_IPropertyMap* NewPropertyMap() override;
    AAX_Result AddProcessProc_Native (AAX_CProcessProc process, AAX_IPropertyMap* properties, AAX_CInitProc, AAX_CBackgroundProc, std::uint32_t*) override;

    std::map<AAX_CFieldIndex, Field> fields;
    AAX_CProcessProc processProc = nullptr;
    const PropertyMap* processProperties = nullptr;
    bool givePropertyMap = true;

private:
    CallLog& log;
    std::string name;
    std::vector<std::unique_ptr<PropertyMap>> propertyMaps;
};

class EffectDescriptor final : public AAX_IEffectDescriptor
{
public:
    explicit EffectDescriptor (CallLog& log) : log (log) {}

    AAX_Result AddName (const char* name) override;
    AAX_Result AddCategory (std::uint32_t category) override;
    AAX_Result AddResourceInfo (std::uint32_t resourceType, const char* fileName) override;
    AAX_Result AddProcPtr (AAX_CProcPtr function, std::int32_t procPtrID) override;
    AAX_IComponentDescriptor* NewComponentDescriptor() override;
    AAX_Result AddComponent (AAX_IComponentDescriptor* component) override;

    /** Component requests (counted from 0) the host answers with null. */
    std::vector<int> withheldComponents;

    std::map<std::int32_t, AAX_CProcPtr> procPtrs;
    std::vector<const ComponentDescriptor*> components; ///< added, in order

    /** The added component whose native plug-in ID is the one given, or null. */
    const ComponentDescriptor* componentWithNativeID (AAX_CTypeID nativeID) const;

private:
    CallLog& log;
    std::vector<std::unique_ptr<ComponentDescriptor>> owned;
    int componentRequests = 0;
};

class Collection : public AAX_ICollection
{
public:
    AAX_IEffectDescriptor* NewDescriptor() override;
    AAX_Result AddEffect (const char* effectID, AAX_IEffectDescriptor* descriptor) override;
    AAX_Result SetManufacturerName (const char* name) override;
    AAX_Result AddPackageName (const char* name) override;
    AAX_Result SetPackageVersion (std::uint32_t version) override;

    CallLog log;
    bool giveEffectDescriptor = true;
    std::vector<int> withheldComponents; ///< handed to the effect descriptor
    const EffectDescriptor* effect = nullptr; ///< the added effect

private:
    std::vector<std::unique_ptr<EffectDescriptor>> owned;
};

/** Describes the plug-in into a fresh collection (asserting success). */
std::unique_ptr<Collection> describe();

/** What the host tells one instance and what it was told. */
class Controller final : public AAX_IController
{
public:
    AAX_Result GetSampleRate (float* rate) const override;
    AAX_Result GetInputStemFormat (AAX_EStemFormat* stem) const override;
    AAX_Result GetOutputStemFormat (AAX_EStemFormat* stem) const override;
    AAX_Result SetSignalLatency (std::int32_t samples) override;
    AAX_Result PostPacket (AAX_CFieldIndex field, const void* data, std::uint32_t size) override;

    float sampleRate = 48000.0f;
    std::optional<AAX_EStemFormat> inputStem, outputStem; ///< unset: the host leaves them alone
    std::vector<std::int32_t> reportedLatencies;
    std::map<AAX_CFieldIndex, std::vector<unsigned char>>* fieldStorage = nullptr;
    bool sampleRateThrows = false; ///< a host that fails badly: the rate query throws
};

/**
    One effect instance as the host runs it: the component with a native plug-in ID, the effect
    created through the description's creation function and initialised with a controller, and
    blocks run through the component's algorithm callback.
*/
class Instance
{
public:
    /** An instance of the configuration with a native ID ('jcaa' stereo, 'jcab' mono), at a rate;
        stems from the component's properties unless given. */
    Instance (const Collection& collection,
              AAX_CTypeID nativeID,
              float sampleRate = 48000.0f,
              std::optional<AAX_EStemFormat> inputStem = std::nullopt,
              std::optional<AAX_EStemFormat> outputStem = std::nullopt);
    ~Instance();

    /** A block: the main inputs, the side-chain channel (null when the host gives none) and the
        side-chain field's value; the host's input array holds the main inputs and then the
        side-chain pointer unless sideChainSlot is false. Returns the host's output buffers
        (filled with 0.25 before the call, so that an output nobody wrote shows). */
    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& mainInputs,
                                  const float* sideChain,
                                  std::int32_t sideChainField,
                                  bool sideChainSlot = true);

    /** The context fields of the next block, for a test that runs several instances at once. */
    std::vector<void*>& contextFor (const juce::AudioBuffer<float>& mainInputs, const float* sideChain, std::int32_t sideChainField);

    AAX_CEffectParameters& effect() { return *effectParameters; }
    Controller controller;
    const ComponentDescriptor& component;
    int outputChannels = 0; ///< the host's output channels: its output stem's count unless changed

    juce::AudioBuffer<float> outputs;

private:
    std::unique_ptr<AAX_CEffectParameters> effectParameters;
    std::map<AAX_CFieldIndex, std::vector<unsigned char>> storage;
    std::vector<float*> inputPointers;
    std::unique_ptr<float*[]> outputPointers;
    std::int32_t length = 0, sideChainValue = 0;
    std::vector<void*> fields;
};
} // namespace FakeAAXHost
