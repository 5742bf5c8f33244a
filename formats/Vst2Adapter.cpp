#include "Vst2Adapter.h"

#include "BoundedBlockLength.h"
#include "OrvaneK77RIdentity.h"
#include "Vst2InterfaceValues.h"
#include "Vst2SpeakerArrangementNames.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace
{
namespace PinFlag = Vst2InterfaceValues::PinFlag;

// FST numbers the opcodes it could not name from 100000 upwards; such a number means nothing to
// a host.
constexpr int firstMadeUpOpcode = 100000;

// The host whose entry call is creating an effect: the framework asks it for its VST version
// before any record exists. Creations are serialised (creationMutex, never taken on the audio
// thread), so one value serves; it is not thread-local because a thread-local variable in a
// dlopen'ed library trips the leak checker of sanitised hosts and test programs.
std::mutex creationMutex;
std::atomic<Vst2::audioMasterCallback> hostBeingConnected { nullptr };

struct ScopedHostBeingConnected
{
    explicit ScopedHostBeingConnected (Vst2::audioMasterCallback host) : lock (creationMutex) { hostBeingConnected = host; }
    ~ScopedHostBeingConnected() { hostBeingConnected = nullptr; }

    std::lock_guard<std::mutex> lock;
};

Vst2::t_fstPtrInt copyText (const char* text, void* destination)
{
    if (destination == nullptr)
        return 0;

    // At most 64 bytes with the terminating zero.
    juce::String::fromUTF8 (text).copyToUTF8 (static_cast<char*> (destination), 64);
    return 1;
}

// Whether an opcode hands the plug-in a pointer to read or fill (in `ptr`, or in `value` as well
// for the speaker arrangements). Such a call with a null pointer is answered 0 and touches
// nothing.
bool takesPointer (int opcode) noexcept
{
    switch (opcode)
    {
        case Vst2::effSetProgramName:
        case Vst2::effGetProgramName:
        case Vst2::effGetParamLabel:
        case Vst2::effGetParamDisplay:
        case Vst2::effGetParamName:
        case Vst2::effEditGetRect:
        case Vst2::effEditOpen:
        case Vst2::effGetChunk:
        case Vst2::effSetChunk:
        case Vst2::effProcessEvents:
        case Vst2::effString2Parameter:
        case Vst2::effGetProgramNameIndexed:
        case Vst2::effGetInputProperties:
        case Vst2::effGetOutputProperties:
        case Vst2::effSetSpeakerArrangement:
        case Vst2::effGetEffectName:
        case Vst2::effGetVendorString:
        case Vst2::effGetProductString:
        case Vst2::effCanDo:
        case Vst2::effGetSpeakerArrangement:
            return true;
        default:
            return false;
    }
}

bool takesPointerInValue (int opcode) noexcept
{
    return opcode == Vst2::effSetSpeakerArrangement || opcode == Vst2::effGetSpeakerArrangement;
}

struct ChannelConfiguration
{
    int inputs, outputs;
};

// Ordered by input count, then output count.
constexpr std::array<ChannelConfiguration, 2> acceptedConfigurations { { { 1, 1 }, { 2, 2 } } };
} // namespace

//==============================================================================
Vst2::AEffect* Vst2Adapter::create (Vst2::audioMasterCallback host, FrameworkEntry frameworkEntry) noexcept
{
    if (host == nullptr || frameworkEntry == nullptr)
        return nullptr;

    Vst2::AEffect* frameworkEffect = nullptr;
    OrvaneK77RAudioProcessor* processor = nullptr;

    try
    {
        const ScopedHostBeingConnected connecting (host);
        OrvaneK77RAudioProcessor::takeNewestFromFactory();
        frameworkEffect = frameworkEntry (&Vst2Adapter::frameworkToHost);
        processor = OrvaneK77RAudioProcessor::takeNewestFromFactory();
    }
    catch (...)
    {
        // The creation failed part way (its host callback may have thrown): no effect.
        return nullptr;
    }

    if (frameworkEffect == nullptr)
        return nullptr;

    try
    {
        if (processor != nullptr)
            return &(new Vst2Adapter (host, *frameworkEffect, *processor))->effect;
    }
    catch (...)
    {
    }

    try
    {
        frameworkEffect->dispatcher (frameworkEffect, Vst2::effClose, 0, 0, nullptr, 0.0f);
    }
    catch (...)
    {
    }

    return nullptr;
}

Vst2Adapter::Vst2Adapter (Vst2::audioMasterCallback hostCallback, Vst2::AEffect& frameworkEffect, OrvaneK77RAudioProcessor& wrappedProcessor)
    : framework (frameworkEffect),
      host (hostCallback),
      processor (wrappedProcessor),
      silentInputs ((size_t) (inputBusCount * 2 * BoundedBlockLength::samples))
{
    // Under VST 2 the side-chain pins are always there: both input buses count as connected.
    for (int bus = 0; bus < inputBusCount; ++bus)
        processor.setInputBusActive (bus, true);

    effect.magic = Vst2::kEffectMagic;
    effect.dispatcher = &Vst2Adapter::dispatchCallback;
    effect.process = nullptr;
    effect.setParameter = &Vst2Adapter::setParameterCallback;
    effect.getParameter = &Vst2Adapter::getParameterCallback;
    effect.numPrograms = framework.numPrograms;
    effect.numParams = framework.numParams;
    effect.numInputs = inputBusCount * channelsPerInputBus;
    effect.numOutputs = channelsPerInputBus;
    effect.object = this;
    effect.user = nullptr;
    effect.uniqueID = (Vst2::t_fstInt32) OrvaneK77RIdentity::pluginCode;
    effect.version = OrvaneK77RIdentity::vst2VersionNumber;
    effect.processReplacing = &Vst2Adapter::processReplacingCallback;
    effect.processDoubleReplacing = nullptr;
    mirrorFrameworkRecord();

    // From now on the framework's calls to the host find this layer through its record.
    framework.user = this;
}

void Vst2Adapter::mirrorFrameworkRecord() noexcept
{
    effect.flags = framework.flags & ~(Vst2::t_fstPtrInt) (Vst2::effFlagsNoSoundInStop | Vst2::effFlagsCanDoubleReplacing);
    effect.initialDelay = framework.initialDelay;
}

//==============================================================================
Vst2::t_fstPtrInt Vst2Adapter::dispatchCallback (Vst2::AEffect* e, int opcode, int index, Vst2::t_fstPtrInt value, void* ptr, float opt) noexcept
{
    if (e == nullptr || e->object == nullptr)
        return 0;

    if (takesPointer (opcode) && (ptr == nullptr || (takesPointerInValue (opcode) && value == 0)))
        return 0;

    try
    {
        return of (e).dispatch (opcode, index, value, ptr, opt);
    }
    catch (...)
    {
        // Nothing thrown inside the plug-in reaches the host: the call failed.
        return 0;
    }
}

Vst2::t_fstPtrInt Vst2Adapter::forward (int opcode, int index, Vst2::t_fstPtrInt value, void* ptr, float opt)
{
    const auto result = framework.dispatcher (&framework, opcode, index, value, ptr, opt);
    mirrorFrameworkRecord();
    return result;
}

Vst2::t_fstPtrInt Vst2Adapter::dispatch (int opcode, int index, Vst2::t_fstPtrInt value, void* ptr, float opt)
{
    namespace PluginOpcode = Vst2InterfaceValues::PluginOpcode;

    switch (opcode)
    {
        case Vst2::effClose:
        {
            // The framework deletes its effect and the processor; then this layer goes.
            framework.dispatcher (&framework, Vst2::effClose, index, value, ptr, opt);
            delete this;
            return 1;
        }

        case Vst2::effGetEffectName:
        case Vst2::effGetProductString:
            return copyText (OrvaneK77RIdentity::pluginName, ptr);

        case Vst2::effGetVendorString:
            return copyText (OrvaneK77RIdentity::vendor, ptr);

        case Vst2::effGetVendorVersion:
            return OrvaneK77RIdentity::vst2VersionNumber;

        case Vst2::effGetPlugCategory:
            return Vst2::kPlugCategEffect;

        case Vst2::effGetInputProperties:
            return getInputProperties (index, static_cast<Vst2::VstPinProperties*> (ptr)) ? 1 : 0;

        case Vst2::effGetOutputProperties:
            return getOutputProperties (index, static_cast<Vst2::VstPinProperties*> (ptr)) ? 1 : 0;

        case Vst2::effSetSpeakerArrangement:
            return setSpeakerArrangement (reinterpret_cast<const Vst2::VstSpeakerArrangement*> (value),
                                          static_cast<const Vst2::VstSpeakerArrangement*> (ptr))
                       ? 1
                       : 0;

        case Vst2::effSetSampleRate:
            // A host that reports no usable rate gets the plug-in prepared at 44100 Hz.
            if (! (opt > 0.0f) || ! std::isfinite (opt))
                opt = 44100.0f;

            return forward (opcode, index, value, ptr, opt);

        case Vst2::effSetBlockSize:
        {
            // A block size of 0 or less would leave the framework without scratch room for the
            // blocks to come: it keeps the size it has.
            if (value <= 0)
                return 0;

            // The framework and the processor are prepared for at most the bounded length; longer
            // blocks run in slices of it.
            const auto size = BoundedBlockLength::forAnnounced ((long long) value);
            const auto result = forward (opcode, index, size, ptr, opt);
            announcedBlockSize.store (size);
            return result;
        }

        case Vst2::effMainsChanged:
        {
            Vst2::t_fstPtrInt result = 0;

            try
            {
                result = forward (opcode, index, value, ptr, opt);
            }
            catch (...)
            {
                // A resume that failed part way leaves the framework suspended, so that no block
                // runs on half-made channel lists.
                if (value != 0)
                    framework.dispatcher (&framework, Vst2::effMainsChanged, 0, 0, nullptr, 0.0f);

                resumed.store (false);
                throw;
            }

            if (value != 0)
            {
                longestFrameworkBlock.store (announcedBlockSize.load());
                firstBlockPending.store (true);
            }

            resumed.store (value != 0);
            return result;
        }

        case Vst2::effSetProcessPrecision:
            // The record has no double block call: only 32-bit samples are accepted.
            if (value != Vst2::kVstProcessPrecision32)
                return 0;

            return forward (opcode, index, value, ptr, opt);

        case Vst2::effVendorSpecific:
            // The framework writes a parameter's text for this request into the pointer.
            if (index == Vst2::effGetParamDisplay && ptr == nullptr)
                return 0;

            return forward (opcode, index, value, ptr, opt);

        case PluginOpcode::setBypass:
            return forward (Vst2::effSetBypass, index, value, ptr, opt);

        case PluginOpcode::getTailSize:
            return forward (Vst2::effGetTailSize, index, value, ptr, opt);

        default:
            return forward (opcode, index, value, ptr, opt);
    }
}

//==============================================================================
Vst2::t_fstPtrInt Vst2Adapter::frameworkToHost (Vst2::AEffect* frameworkEffect, int opcode, int index, Vst2::t_fstPtrInt value, void* ptr, float opt)
{
    namespace HostOpcode = Vst2InterfaceValues::HostOpcode;

    auto* adapter = frameworkEffect != nullptr ? static_cast<Vst2Adapter*> (frameworkEffect->user) : nullptr;
    const auto hostCallback = adapter != nullptr ? adapter->host : hostBeingConnected.load();
    auto* hostEffect = adapter != nullptr ? &adapter->effect : nullptr;

    if (hostCallback == nullptr)
        return 0;

    if (opcode == Vst2::audioMasterIOChanged)
    {
        // The framework has put the new latency into its record: the host reads it from ours.
        if (adapter != nullptr)
            adapter->mirrorFrameworkRecord();

        opcode = HostOpcode::ioChanged;
    }
    else if (opcode == Vst2::audioMasterUpdateDisplay)
    {
        opcode = HostOpcode::updateDisplay;
    }
    else if (opcode >= firstMadeUpOpcode)
    {
        return 0;
    }

    return hostCallback (hostEffect, opcode, index, value, ptr, opt);
}

//==============================================================================
void Vst2Adapter::processReplacingCallback (Vst2::AEffect* e, float** inputs, float** outputs, int numSamples) noexcept
{
    if (e == nullptr || e->object == nullptr)
        return;

    auto& adapter = of (e);

    try
    {
        adapter.processReplacing (inputs, outputs, numSamples);
    }
    catch (...)
    {
        // Nothing thrown inside the plug-in reaches the host: the block is silence.
        adapter.clearOutputs (outputs, numSamples);
    }
}

void Vst2Adapter::clearOutputs (float** outputs, int numSamples) noexcept
{
    if (outputs == nullptr || numSamples <= 0)
        return;

    for (int i = 0; i < juce::jmin (2, (int) effect.numOutputs); ++i)
        if (outputs[i] != nullptr)
            juce::FloatVectorOperations::clear (outputs[i], numSamples);
}

float* Vst2Adapter::silentInput (int pin, int numSamples) noexcept
{
    // The processor may write into the channels it is given: the silence is laid down afresh
    // for every slice.
    auto* samples = silentInputs.data() + (size_t) pin * BoundedBlockLength::samples;
    juce::FloatVectorOperations::clear (samples, numSamples);
    return samples;
}

void Vst2Adapter::processReplacing (float** inputs, float** outputs, int numSamples)
{
    if (inputs == nullptr || outputs == nullptr || numSamples < 0)
        return;

    constexpr auto relaxed = std::memory_order_relaxed;
    const auto announced = announcedBlockSize.load (relaxed);

    if (firstBlockPending.load (relaxed))
    {
        // A first block without a resume: the framework resumes now, at the announced size, and
        // treats the next block as a first one again.
        if (! resumed.load (relaxed))
        {
            resumed.store (true, relaxed);
            longestFrameworkBlock.store (announced, relaxed);
        }
        else
        {
            firstBlockPending.store (false, relaxed);
        }
    }
    else if (! resumed.load (relaxed))
    {
        // Suspended: the framework has released its channel lists and the processor its
        // resources.
        clearOutputs (outputs, numSamples);
        return;
    }

    // Scratch room taken in this call holds twice the size announced now. Announced sizes are
    // bounded, and so is every slice.
    const auto sliceLength = juce::jlimit (1, BoundedBlockLength::samples, juce::jmin (longestFrameworkBlock.load (relaxed), announced));
    longestFrameworkBlock.store (sliceLength, relaxed);

    constexpr auto maxInputs = inputBusCount * 2;
    const auto numInputs = juce::jmin (maxInputs, (int) effect.numInputs);

    // A null input pin reads as silence; the framework and the processor would read through it.
    bool anyInputMissing = false;

    for (int i = 0; i < numInputs; ++i)
        anyInputMissing = anyInputMissing || inputs[i] == nullptr;

    if (numSamples <= sliceLength && ! anyInputMissing)
    {
        framework.processReplacing (&framework, inputs, outputs, numSamples);
        return;
    }

    // A longer block would overrun the framework's scratch room where a host passes one buffer
    // for several outputs, and the processor's preparation: it runs in slices, as does a block
    // with a null input pin.
    std::array<float*, (size_t) maxInputs> sliceInputs {};
    std::array<float*, 2> sliceOutputs {};
    const auto numOutputs = juce::jmin ((int) sliceOutputs.size(), (int) effect.numOutputs);
    for (int start = 0; start < numSamples; start += sliceLength)
    {
        const auto length = juce::jmin (sliceLength, numSamples - start);

        for (int i = 0; i < numInputs; ++i)
            sliceInputs[(size_t) i] = inputs[i] != nullptr ? inputs[i] + start : silentInput (i, length);

        for (int i = 0; i < numOutputs; ++i)
            sliceOutputs[(size_t) i] = outputs[i] != nullptr ? outputs[i] + start : nullptr;

        framework.processReplacing (&framework, sliceInputs.data(), sliceOutputs.data(), length);
    }
}

void Vst2Adapter::setParameterCallback (Vst2::AEffect* e, int index, float value) noexcept
{
    if (e == nullptr || e->object == nullptr)
        return;

    auto& adapter = of (e);

    try
    {
        adapter.framework.setParameter (&adapter.framework, index, value);
    }
    catch (...)
    {
    }
}

float Vst2Adapter::getParameterCallback (Vst2::AEffect* e, int index) noexcept
{
    if (e == nullptr || e->object == nullptr)
        return 0.0f;

    auto& adapter = of (e);

    try
    {
        return adapter.framework.getParameter (&adapter.framework, index);
    }
    catch (...)
    {
        return 0.0f;
    }
}

//==============================================================================
void Vst2Adapter::fillPinProperties (Vst2::VstPinProperties& properties, const juce::String& name, bool pair, int arrangementType) const
{
    std::memset (&properties, 0, sizeof (properties));
    name.copyToUTF8 (properties.label, 63);
    name.copyToUTF8 (properties.shortLabel, 7);

    if (arrangementType < 0)
    {
        properties.flags = PinFlag::isActive | (pair ? PinFlag::isStereo : 0);
        properties.arrangementType = 0;
    }
    else
    {
        properties.flags = PinFlag::useSpeaker;
        properties.arrangementType = arrangementType;
    }
}

bool Vst2Adapter::getInputProperties (int pin, Vst2::VstPinProperties* properties) const
{
    if (properties == nullptr || ! juce::isPositiveAndBelow (pin, inputBusCount * channelsPerInputBus))
        return false;

    const auto bus = pin / channelsPerInputBus;
    const auto channel = pin % channelsPerInputBus;
    fillPinProperties (*properties,
                       processor.getInputChannelName (channel, bus),
                       processor.isInputChannelStereoPair (channel, bus),
                       inputArrangementType);
    return true;
}

bool Vst2Adapter::getOutputProperties (int pin, Vst2::VstPinProperties* properties) const
{
    if (properties == nullptr || ! juce::isPositiveAndBelow (pin, 2))
        return false;

    fillPinProperties (*properties,
                       processor.getOutputChannelName (pin, 0),
                       processor.isOutputChannelStereoPair (pin, 0),
                       outputArrangementType);
    return true;
}

bool Vst2Adapter::setSpeakerArrangement (const Vst2::VstSpeakerArrangement* input, const Vst2::VstSpeakerArrangement* output)
{
    if (input == nullptr || output == nullptr)
        return false;

    // Tried from the largest configuration to the smallest.
    for (auto it = acceptedConfigurations.rbegin(); it != acceptedConfigurations.rend(); ++it)
    {
        if (it->inputs != input->numChannels || it->outputs != output->numChannels)
            continue;

        // Both input buses of the new width, the side chain connected as before.
        if (! processor.setBusesLayout (OrvaneK77RAudioProcessor::layoutFor (it->inputs, true)))
            break;

        inputArrangementType = input->type;
        outputArrangementType = output->type;
        channelsPerInputBus = input->numChannels;

        for (int bus = 0; bus < inputBusCount; ++bus)
            processor.setInputBusActive (bus, true);

        processor.setInputSpeakerArrangement (0, Vst2SpeakerArrangementNames::forType (inputArrangementType));
        processor.setOutputSpeakerArrangement (0, Vst2SpeakerArrangementNames::forType (outputArrangementType));
        return true;
    }

    processor.setInputSpeakerArrangement (0, {});
    processor.setOutputSpeakerArrangement (0, {});
    return false;
}

//==============================================================================
// The plug-in's entry point. The framework's own entry is renamed for its translation unit (see
// processor/CMakeLists.txt) and reached only through this layer.
extern "C" Vst2::AEffect* ORVANE_FRAMEWORK_VST2_ENTRY (Vst2::audioMasterCallback);

extern "C" __attribute__ ((visibility ("default"))) Vst2::AEffect* VSTPluginMain (Vst2::audioMasterCallback host);

extern "C" __attribute__ ((visibility ("default"))) Vst2::AEffect* VSTPluginMain (Vst2::audioMasterCallback host)
{
    // Never throws: a failed creation gives no effect.
    return Vst2Adapter::create (host, &ORVANE_FRAMEWORK_VST2_ENTRY);
}
