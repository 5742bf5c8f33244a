/*
 * Describes the plug-in to an AAX host. GetEffectDescriptions builds one effect descriptor with
 * names, a category, a page table and the create functions for GUI and parameters. It then adds
 * one component per channel configuration, each filled by createDescriptor, and registers the
 * effect and package details on the collection. Any exception becomes AAXCallGuard::callFailed, so
 * nothing thrown reaches the host.
 */
#include "AAXDescription.h"

#include "AAXCallGuard.h"
#include "AAXStems.h"
#include "JuceAAX_Processor.h"
#include "OrvaneK77RIdentity.h"

#include <juce_events/juce_events.h>

#include <string>

namespace
{
using Context = AAXClasses::JUCEAlgorithmContext;

// Native and AudioSuite plug-in IDs of configuration 0; configuration n adds n.
constexpr AAX_CTypeID nativePluginID = OrvaneK77RIdentity::fourCharCode ("jcaa");
// Each configuration adds its index to these IDs: mono, at index 1, is declared with
// nativePluginID + 1 and audioSuitePluginID + 1.
constexpr AAX_CTypeID audioSuitePluginID = OrvaneK77RIdentity::fourCharCode ("jyaa");

// Two properties this plug-in has always declared with the value 1.
constexpr AAX_EProperty propertyFixedOne116 = 116;
constexpr AAX_EProperty propertyFixedOne304 = 304;

struct ChannelConfiguration
{
    int inputs, outputs;
};

// The position in this array is the configuration index: stereo is 0 and mono is 1.
constexpr ChannelConfiguration channelConfigurations[] = { { 2, 2 }, { 1, 1 } };
} // namespace

void AAXClasses::createDescriptor (AAX_IComponentDescriptor& descriptor, int configIndex, int numInputs, int numOutputs)
{
    descriptor.AddAudioIn (Context::inputChannelsField);
    descriptor.AddAudioOut (Context::outputChannelsField);
    descriptor.AddAudioBufferLength (Context::bufferLengthField);
    // The bypass arrives as one unbuffered 32-bit integer.
    descriptor.AddDataInPort (Context::bypassField, sizeof (std::int32_t), AAX_eDataInPortType_Unbuffered);
    descriptor.AddSideChainIn (Context::sideChainBuffersField);
    // The context carries one pointer's worth of private data for the plug-in instance.
    descriptor.AddPrivateData (Context::pluginInstanceField, sizeof (void*), 0);

    auto* properties = descriptor.NewPropertyMap();

    // Without a property map no properties are declared, and the callback below is still
    // registered, with a null map.
    if (properties != nullptr)
    {
        properties->AddProperty (AAX_eProperty_ManufacturerID, (AAX_CPropertyValue) OrvaneK77RIdentity::manufacturerCode);
        properties->AddProperty (AAX_eProperty_ProductID, (AAX_CPropertyValue) OrvaneK77RIdentity::pluginCode);
        properties->AddProperty (AAX_eProperty_CanBypass, 1);
        // Stems follow the configuration's channel counts: 2 gives the stereo stem and 1 the mono
        // stem.
        properties->AddProperty (AAX_eProperty_InputStemFormat, AAXStems::stemForChannelCount (numInputs));
        properties->AddProperty (AAX_eProperty_OutputStemFormat, AAXStems::stemForChannelCount (numOutputs));
        properties->AddProperty (propertyFixedOne116, 1);
        properties->AddProperty (AAX_eProperty_PlugInID_Native, (AAX_CPropertyValue) (nativePluginID + (AAX_CTypeID) configIndex));
        properties->AddProperty (AAX_eProperty_PlugInID_AudioSuite, (AAX_CPropertyValue) (audioSuitePluginID + (AAX_CTypeID) configIndex));
        properties->AddProperty (propertyFixedOne304, 1);
    }

    descriptor.AddProcessProc_Native (algorithmProcessCallback, properties, nullptr, nullptr, nullptr);
}

AAX_Result GetEffectDescriptions (AAX_ICollection* collection)
{
    // Nothing thrown while describing (by the host's objects or ours) reaches the host.
    try
    {
        // The message system exists for the description (created here when no instance holds it).
        const juce::ScopedJuceInitialiser_GUI messageSystem;

        // A null collection is answered like a host that gives no descriptor, without being
        // touched.
        auto* effect = collection != nullptr ? collection->NewDescriptor() : nullptr;

        if (effect == nullptr)
            return AAX_ERROR_NULL_OBJECT;

        effect->AddName (OrvaneK77RIdentity::pluginName);
        effect->AddName (OrvaneK77RIdentity::pluginName);
        effect->AddCategory (AAX_ePlugInCategory_Dynamics);

        // The page table resource is the plug-in name followed by ".xml".
        const auto pageTable = std::string (OrvaneK77RIdentity::pluginName) + ".xml";
        effect->AddResourceInfo (AAX_eResourceType_PageTable, pageTable.c_str());

        effect->AddProcPtr (reinterpret_cast<AAX_CProcPtr> (&AAXClasses::JuceAAX_GUI::Create), kAAX_ProcPtrID_Create_EffectGUI);
        effect->AddProcPtr (reinterpret_cast<AAX_CProcPtr> (&AAXClasses::JuceAAX_Processor::Create), kAAX_ProcPtrID_Create_EffectParameters);

        int configIndex = 0;

        for (const auto& configuration : channelConfigurations)
        {
            // A configuration the host gives no descriptor for is left out.
            if (auto* component = effect->NewComponentDescriptor())
            {
                AAXClasses::createDescriptor (*component, configIndex, configuration.inputs, configuration.outputs);
                effect->AddComponent (component);
            }

            // The index advances even for a configuration that was left out, so every ID stays
            // tied to its position: if stereo gets no descriptor, mono is still declared with + 1.
            ++configIndex;
        }

        // The collection is known to be non-null here, since a null one returned earlier.
        collection->AddEffect (OrvaneK77RIdentity::effectIdentifier, effect);
        collection->SetManufacturerName (OrvaneK77RIdentity::vendor);
        collection->AddPackageName (OrvaneK77RIdentity::pluginName);
        collection->AddPackageName (OrvaneK77RIdentity::pluginName);
        collection->SetPackageVersion (OrvaneK77RIdentity::versionCode);

        return AAX_SUCCESS;
    }
    catch (...)
    {
        // This answer is also returned when the exception came from the host's own objects.
        return AAXCallGuard::callFailed;
    }
}
