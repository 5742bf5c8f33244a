#include "JuceAAX_Processor.h"

#include "AAXCallGuard.h"
#include "AAXStems.h"
#include "BoundedBlockLength.h"
#include "OrvaneK77RIdentity.h"

#include <cstring>
#include <limits>
#include <string>

namespace AAXClasses
{
namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;

    template <typename Pointer>
    Pointer field (void* const* fields, JUCEAlgorithmContext::Field index) noexcept
    {
        return static_cast<Pointer> (fields[index]);
    }

    // The processor's parameter index of an AAX parameter ID (its decimal index), or -1.
    int parameterIndexOf (AAX_CParamID identifier) noexcept
    {
        if (identifier == nullptr || *identifier == 0)
            return -1;

        int index = 0;

        for (auto* c = identifier; *c != 0; ++c)
        {
            if (*c < '0' || *c > '9' || index >= ParameterIndex::count)
                return -1;

            index = index * 10 + (*c - '0');
        }

        return index < ParameterIndex::count ? index : -1;
    }
} // namespace

const AAX_CTypeID JuceAAX_Processor::chunkID = OrvaneK77RIdentity::pluginCode;

//==============================================================================
JUCEAlgorithmContext::JUCEAlgorithmContext (void* const* fields) noexcept
{
    if (fields == nullptr)
        return;

    inputChannels = field<float* const*> (fields, inputChannelsField);
    outputChannels = field<float* const*> (fields, outputChannelsField);
    bufferLength = field<const std::int32_t*> (fields, bufferLengthField);
    bypass = field<const std::int32_t*> (fields, bypassField);
    sideChainBuffers = field<const std::int32_t*> (fields, sideChainBuffersField);

    // The private data holds the instance pointer the effect posted at initialisation.
    if (const auto* instanceData = field<const void*> (fields, pluginInstanceField))
        std::memcpy (&pluginInstance, instanceData, sizeof (pluginInstance));
}

void algorithmProcessCallback (void* const instancesBegin[], const void* instancesEnd)
{
    const auto* end = static_cast<void* const*> (instancesEnd);

    for (auto* instance = instancesBegin; instance != nullptr && instance < end; ++instance)
    {
        const JUCEAlgorithmContext context (static_cast<void* const*> (*instance));

        if (context.pluginInstance != nullptr)
            context.pluginInstance->processContext (context);
    }
}

//==============================================================================
JuceAAX_Processor::JuceAAX_Processor()
    : pluginInstance (OrvaneK77RAudioProcessor::create (juce::AudioProcessor::wrapperType_AAX))
{
    layoutInputs.ensureStorageAllocated (BusLayoutAudioProcessor::maxBusesPerDirection);
    layoutOutputs.ensureStorageAllocated (BusLayoutAudioProcessor::maxBusesPerDirection);

    pluginInstance->setPlayHead (this);
    pluginInstance->addListener (this);
}

JuceAAX_Processor::~JuceAAX_Processor()
{
    pluginInstance->removeListener (this);
    pluginInstance->setPlayHead (nullptr);
    pluginInstance.reset();
}

AAX_CEffectParameters* JuceAAX_Processor::Create() noexcept
{
    try
    {
        return new JuceAAX_Processor();
    }
    catch (...)
    {
        return nullptr;
    }
}

AAX_IEffectGUI* JuceAAX_GUI::Create() noexcept
{
    return new (std::nothrow) JuceAAX_GUI();
}

//==============================================================================
AAX_Result JuceAAX_Processor::EffectInit()
{
    try
    {
        if (auto* controller = Controller())
        {
            float rate = 0.0f;
            controller->GetSampleRate (&rate);
            sampleRate = rate;
        }

        preparePlugin();

        if (GetNumberOfParameters() == 0)
            registerParameters();

        // The algorithm finds this instance through its private data; the host's bypass starts off.
        if (auto* controller = Controller())
        {
            const JuceAAX_Processor* self = this;
            controller->PostPacket (JUCEAlgorithmContext::pluginInstanceField, &self, sizeof (self));
        }

        postBypass (false);
        return AAX_SUCCESS;
    }
    catch (...)
    {
        return AAXCallGuard::callFailed;
    }
}

void JuceAAX_Processor::preparePlugin()
{
    auto& processor = *pluginInstance;
    auto inputStem = AAX_eStemFormat_None;
    auto outputStem = AAX_eStemFormat_None;

    if (auto* controller = Controller())
    {
        controller->GetInputStemFormat (&inputStem);
        controller->GetOutputStemFormat (&outputStem);
    }

    // A stem not known here (none included) counts 0 channels.
    const auto mainInputs = AAXStems::channelCountOf (inputStem);
    const auto outputs = AAXStems::channelCountOf (outputStem);

    const juce::Array<int> inputCounts { mainInputs, 1 };
    const juce::Array<int> outputCounts { outputs };
    const auto rate = (double) sampleRate;

    // The framework's own buses follow the main width, so that the processor's preparation (which
    // mirrors them, the side chain as wide as the main input) builds models of that width.
    processor.setBusesLayout (OrvaneK77RAudioProcessor::layoutFor (mainInputs == 1 ? 1 : 2, false));

    // The processor is prepared for at most the bounded length; longer blocks run in pieces.
    const auto preparedLength = BoundedBlockLength::forAnnounced (lastBufferSize);

    processor.setPlayConfigDetails (inputCounts, outputCounts, rate, preparedLength);
    processor.setInputBusActive (0, true);
    processor.setInputBusActive (1, false);
    processor.setInputSpeakerArrangement (0, AAXStems::arrangementOf (inputStem));
    processor.setOutputSpeakerArrangement (0, AAXStems::arrangementOf (outputStem));

    processor.prepareToPlay (rate, preparedLength);
    maxBufferSize = preparedLength;

    // The host gives one side-chain channel: the layout is stated again after the preparation's
    // mirror of the framework's buses (the flags and texts of the two buses stay).
    processor.setPlayConfigDetails (inputCounts, outputCounts, rate, preparedLength);
    processor.setInputBusActive (0, true);
    processor.setInputBusActive (1, false);

    hostMainInputs.store (juce::jmin (mainInputs, (int) maxStemChannels), relaxed);
    hostOutputs.store (juce::jmin (outputs, (int) maxStemChannels), relaxed);

    reportLatency (true);
}

void JuceAAX_Processor::reportLatency (bool always)
{
    const auto latency = pluginInstance->getLatencySamples();

    if (! always && reportedLatency.exchange (latency) == latency)
        return;

    reportedLatency.store (latency);

    if (auto* controller = Controller())
        controller->SetSignalLatency (latency);
}

void JuceAAX_Processor::registerParameters()
{
    AddParameter ({ masterBypassID, "Master Bypass", 0.0, 2, true, 0.0 });

    const auto& parameters = pluginInstance->getParameters();

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto* parameter = parameters[i];
        const auto steps = parameter->getNumSteps();

        // Hosts list up to 1000 steps as discrete values; more make a continuous control.
        AddParameter ({ std::to_string (i),
                        parameter->getName (1024).toStdString(),
                        (double) parameter->getDefaultValue(),
                        steps,
                        steps <= 1000,
                        (double) parameter->getValue() });
    }
}

void JuceAAX_Processor::postBypass (bool bypassed)
{
    if (auto* controller = Controller())
    {
        const std::int32_t value = bypassed ? 1 : 0;
        controller->PostPacket (JUCEAlgorithmContext::bypassField, &value, sizeof (value));
    }
}

//==============================================================================
AAX_Result JuceAAX_Processor::UpdateParameterNormalizedValue (AAX_CParamID identifier, double value)
{
    try
    {
        if (identifier != nullptr && std::strcmp (identifier, masterBypassID) == 0)
        {
            postBypass (value >= 0.5);
            return AAX_SUCCESS;
        }

        const auto index = parameterIndexOf (identifier);

        if (index < 0)
            return AAX_ERROR_INVALID_PARAMETER_ID;

        if (auto* parameter = pluginInstance->getParameters()[index])
        {
            parameter->setValue ((float) value);
            parameter->sendValueChangedMessageToListeners ((float) value);
        }

        return AAX_SUCCESS;
    }
    catch (...)
    {
        return AAXCallGuard::callFailed;
    }
}

void JuceAAX_Processor::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    StoreParameterNormalizedValue (std::to_string (index).c_str(), (double) newValue);
}

void JuceAAX_Processor::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // The processor tells its listeners more than once per change: the host hears each new value once.
    if (details.latencyChanged)
        reportLatency (false);
}

//==============================================================================
AAX_Result JuceAAX_Processor::GetChunkSize (AAX_CTypeID chunk, std::uint32_t* size) const
{
    try
    {
        if (chunk != chunkID)
            return AAX_CEffectParameters::GetChunkSize (chunk, size);

        if (size == nullptr)
            return AAX_ERROR_NULL_OBJECT;

        chunkMemory.reset();
        pluginInstance->getStateInformation (chunkMemory);
        *size = (std::uint32_t) chunkMemory.getSize();
        return AAX_SUCCESS;
    }
    catch (...)
    {
        return AAXCallGuard::callFailed;
    }
}

AAX_Result JuceAAX_Processor::GetChunk (AAX_CTypeID chunk, AAX_SPlugInChunk* data) const
{
    try
    {
        if (chunk != chunkID)
            return AAX_CEffectParameters::GetChunk (chunk, data);

        if (data == nullptr || data->data == nullptr)
            return AAX_ERROR_NULL_OBJECT;

        chunkMemory.reset();
        pluginInstance->getStateInformation (chunkMemory);

        if (data->size < chunkMemory.getSize())
            return AAX_ERROR_INCORRECT_CHUNK_SIZE;

        data->chunkID = chunkID;
        data->size = (std::uint32_t) chunkMemory.getSize();
        std::memcpy (data->data, chunkMemory.getData(), chunkMemory.getSize());
        return AAX_SUCCESS;
    }
    catch (...)
    {
        return AAXCallGuard::callFailed;
    }
}

AAX_Result JuceAAX_Processor::SetChunk (AAX_CTypeID chunk, const AAX_SPlugInChunk* data)
{
    try
    {
        if (chunk != chunkID)
            return AAX_CEffectParameters::SetChunk (chunk, data);

        if (data == nullptr || (data->data == nullptr && data->size > 0))
            return AAX_ERROR_NULL_OBJECT;

        if (data->size > (std::uint32_t) std::numeric_limits<int>::max())
            return AAX_ERROR_INCORRECT_CHUNK_SIZE;

        pluginInstance->setStateInformation (data->data, (int) data->size);

        // The host's copies of the parameters follow the restored settings.
        const auto& parameters = pluginInstance->getParameters();

        for (int i = 0; i < parameters.size(); ++i)
            StoreParameterNormalizedValue (std::to_string (i).c_str(), (double) parameters[i]->getValue());

        return AAX_SUCCESS;
    }
    catch (...)
    {
        return AAXCallGuard::callFailed;
    }
}

//==============================================================================
AAX_Result JuceAAX_Processor::NotificationReceived (AAX_CTypeID type, const void* data, std::uint32_t size)
{
    try
    {
        auto& processor = *pluginInstance;

        switch (type)
        {
            case AAX_eNotificationEvent_EnteringOfflineMode:
                processor.setNonRealtime (true);
                break;
            case AAX_eNotificationEvent_ExitingOfflineMode:
                processor.setNonRealtime (false);
                break;
            case AAX_eNotificationEvent_SideChainBeingConnected:
                processor.setInputBusActive (1, true);
                break;
            case AAX_eNotificationEvent_SideChainBeingDisconnected:
                processor.setInputBusActive (1, false);
                break;
            default:
                break;
        }

        return AAX_CEffectParameters::NotificationReceived (type, data, size);
    }
    catch (...)
    {
        return AAXCallGuard::callFailed;
    }
}

//==============================================================================
void JuceAAX_Processor::processContext (const JUCEAlgorithmContext& context) noexcept
{
    try
    {
        processContextUnguarded (context);
    }
    catch (...)
    {
        // Nothing thrown inside the plug-in reaches the host: the block's outputs are silence.
        if (context.outputChannels == nullptr || context.bufferLength == nullptr || *context.bufferLength <= 0)
            return;

        for (int k = 0; k < hostOutputs.load (relaxed); ++k)
            if (context.outputChannels[k] != nullptr)
                juce::FloatVectorOperations::clear (context.outputChannels[k], (int) *context.bufferLength);
    }
}

void JuceAAX_Processor::processContextUnguarded (const JUCEAlgorithmContext& context)
{
    auto& processor = *pluginInstance;
    const auto mainInputs = hostMainInputs.load (relaxed);
    const auto outputs = hostOutputs.load (relaxed);
    const auto* inputChannels = context.inputChannels;
    const auto* outputChannels = context.outputChannels;

    // A stem not known here has 0 channels, and the channel array of such a bus is never read.
    // Without outputs nothing is processed (the host's inputs are never written); without main
    // inputs the outputs carry silence.
    const auto hasChannels = mainInputs > 0 && outputs > 0;

    // The side chain is fed when its field says so and the host gave its channel, which it places
    // right after the main inputs.
    const auto sideChainFed = hasChannels && context.sideChainBuffers != nullptr && *context.sideChainBuffers != 0
                              && inputChannels != nullptr && inputChannels[mainInputs] != nullptr;

    processor.setInputBusActive (1, sideChainFed);

    if (outputs == 0 || outputChannels == nullptr || context.bufferLength == nullptr)
        return;

    if (mainInputs > 0 && inputChannels == nullptr)
        return;

    const auto length = (int) *context.bufferLength;

    // Never more channels than the host's arrays hold.
    const auto numInputs = mainInputs > 0 ? juce::jmin (processor.getActiveInputChannels(), mainInputs + (sideChainFed ? 1 : 0)) : 0;
    const auto numOutputs = juce::jmin (processor.getTotalOutputChannels(), outputs);

    if (length <= 0 || (mainInputs > 0 && numInputs <= 0) || numOutputs <= 0)
        return;

    for (int k = 0; k < numInputs; ++k)
        if (inputChannels[k] == nullptr)
            return;

    for (int k = 0; k < numOutputs; ++k)
        if (outputChannels[k] == nullptr)
            return;

    const auto bypass = context.bypass != nullptr && *context.bypass != 0;
    const auto copyInput = [&] (int k)
    {
        if (inputChannels[k] != outputChannels[k])
            std::memcpy (outputChannels[k], inputChannels[k], (size_t) length * sizeof (float));
    };

    if (numOutputs >= numInputs)
    {
        for (int k = 0; k < numInputs; ++k)
            copyInput (k);

        if (numInputs == 0)
            for (int k = 0; k < numOutputs; ++k)
                juce::FloatVectorOperations::clear (outputChannels[k], length);

        process (outputChannels, numOutputs, length, bypass);
        return;
    }

    // More inputs than outputs: the outputs carry the main inputs, the rest (the side chain) is
    // read from the host's input channels themselves.
    for (int k = 0; k < numOutputs; ++k)
    {
        copyInput (k);
        channelList[(size_t) k] = outputChannels[k];
    }

    for (int k = numOutputs; k < numInputs; ++k)
        channelList[(size_t) k] = inputChannels[k];

    process (channelList.data(), numInputs, length, bypass);
}

void JuceAAX_Processor::process (float* const* channels, int numChannels, int bufferLength, bool bypass) noexcept
{
    midiBuffer.clear();

    if (channels == nullptr || numChannels <= 0 || numChannels > (int) pieceChannels.size() || bufferLength <= 0)
        return;

    auto& processor = *pluginInstance;

    // A new block length re-applies the layout with that length (the counts are unchanged, so
    // this neither allocates nor calls the layout hooks).
    if (bufferLength != lastBufferSize)
    {
        lastBufferSize = bufferLength;
        layoutInputs.clearQuick();
        layoutOutputs.clearQuick();

        for (int bus = 0; bus < processor.getNumInputBusesInLayout(); ++bus)
            layoutInputs.add (processor.getBusInputChannels (bus));

        for (int bus = 0; bus < processor.getNumOutputBusesInLayout(); ++bus)
            layoutOutputs.add (processor.getBusOutputChannels (bus));

        processor.setPlayConfigDetails (layoutInputs, layoutOutputs, sampleRate, bufferLength);
    }

    // A block longer than the processor was prepared for runs as pieces of the prepared length:
    // preparing again here would allocate on the audio thread and restart the model mid-stream.
    for (int start = 0; start < bufferLength; start += maxBufferSize)
    {
        const auto pieceLength = juce::jmin (maxBufferSize, bufferLength - start);

        for (int c = 0; c < numChannels; ++c)
            pieceChannels[(size_t) c] = channels[c] + start;

        juce::AudioBuffer<float> buffer (pieceChannels.data(), numChannels, pieceLength);

        // The callback lock keeps blocks out while another thread holds it. Nothing holds it for
        // long (off the audio thread only the framework's suspendProcessing takes it, to set a
        // flag), so the piece waits for it and is processed.
        const juce::ScopedLock lock (processor.getCallbackLock());

        if (bypass)
            processor.processBlockBypassed (buffer, midiBuffer);
        else
            processor.processBlock (buffer, midiBuffer);
    }
}
} // namespace AAXClasses
