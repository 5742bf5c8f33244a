/*
 * Connects an Audio Unit host to the processor. The constructor gives every element a stereo float
 * format. Initialize accepts only a mono or stereo main path with equal widths and then prepares,
 * and prepareToPlay takes the bus layout from the elements, bounds the block length and sizes the
 * scratch and slot storage. Render pulls each active input, then runs the block in slices of the
 * prepared length through renderSlice, which points a slot array at host or scratch memory,
 * processes in place under the callback lock and reinterleaves. A listener on source properties
 * updates active flags and counts changes, so a render can tell a removed side chain from a
 * failing one.
 */
#include "JuceAU.h"

#include "BoundedBlockLength.h"

#include <array>
#include <cstring>

namespace
{
// The format every element starts with: stereo, 32-bit float, packed, non-interleaved.
AudioStreamBasicDescription initialFormat (double sampleRate) noexcept
{
    // Non-interleaved means each buffer holds one channel, so the byte counts are per channel: 4
    // bytes for one 32-bit float, not 8 for the stereo pair.
    AudioStreamBasicDescription f {};
    f.mSampleRate = sampleRate;
    f.mFormatID = kAudioFormatLinearPCM;
    f.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
    f.mBytesPerPacket = 4;
    f.mFramesPerPacket = 1;
    f.mBytesPerFrame = 4;
    f.mChannelsPerFrame = 2;
    f.mBitsPerChannel = 32;
    return f;
}

// The property values this unit reads and writes as 32-bit numbers.
OSStatus writeUInt32 (void* outData, UInt32 value) noexcept
{
    // A null destination is reported as a parameter error and nothing is written.
    if (outData == nullptr)
        return kAudio_ParamError;

    std::memcpy (outData, &value, sizeof (value));
    return noErr;
}
} // namespace

//==============================================================================
JuceAU::JuceAU (AudioComponentInstance component)
    : JuceAUBaseClass (component, 2, 1)
{
    processor = OrvaneK77RAudioProcessor::create (juce::AudioProcessor::wrapperType_AudioUnit);

    // The layout comes from the elements (a side chain of its own width beside the main input),
    // never from the framework's buses.
    processor->setMirrorsFrameworkBuses (false);
    processor->setPlayHead (this);
    processor->addListener (this);

    // The indexed parameter count must match the processor's parameters, because parameter IDs are
    // processor indices.
    Globals()->UseIndexedParameters ((UInt32) processor->getParameters().size());

    // The elements must exist before the loop below reads their count and sets their formats.
    CreateElements();

    // The rate is taken from the output element's current format, or 44100 when there is no output
    // element.
    const auto rate = GetOutput (0) != nullptr ? GetOutput (0)->GetStreamFormat().mSampleRate : 44100.0;

    // Outputs first, then inputs. Each element gets the stereo float format at that rate. A
    // missing element throws an OSStatus out of the constructor.
    for (auto* scope : { &Outputs(), &Inputs() })
    {
        for (UInt32 i = 0; i < scope->GetNumberOfElements(); ++i)
        {
            auto* element = scope->GetIOElement (i);

            if (element == nullptr)
                throw (OSStatus) kAudioUnitErr_InvalidElement;

            element->SetStreamFormat (initialFormat (rate));
        }
    }
}

JuceAU::~JuceAU()
{
    // The source listeners carry this as user data, so they are removed before the unit goes away.
    listenToSources (false);

    if (processor != nullptr)
    {
        processor->removeListener (this);
        processor->setPlayHead (nullptr);
    }
}

//==============================================================================
OSStatus JuceAU::Initialize()
{
    auto* mainInput = GetInput (0);
    auto* mainOutput = GetOutput (0);
    // A missing element counts as 0 channels, which the check below then refuses.
    const auto inputs = mainInput != nullptr ? (int) mainInput->NumberChannels() : 0;
    const auto outputs = mainOutput != nullptr ? (int) mainOutput->NumberChannels() : 0;

    // Mono or stereo, the same on both sides; the side chain's width takes no part.
    if (mainInput == nullptr || inputs == 0 || ! ((inputs == 1 && outputs == 1) || (inputs == 2 && outputs == 2)))
        return kAudioUnitErr_FormatNotSupported;

    // The check above guarantees a main output of 1 or 2 channels, so prepareToPlay's throw for a
    // missing output is never reached from here. For example, 2 in and 1 out is refused before it.
    prepareToPlay();
    return noErr;
}

void JuceAU::Cleanup()
{
    // With prepared false, Render answers kAudioUnitErr_Uninitialized and Reset prepares again.
    // The scratch shrinks back to its construction size of 2 × 16.
    listenToSources (false);

    if (processor != nullptr)
        processor->releaseResources();

    scratch.setSize (2, 16);
    midiEvents.clear();
    prepared = false;
}

OSStatus JuceAU::Reset (AudioUnitScope, AudioUnitElement)
{
    // A Reset before any preparation prepares first, so the processor is always reset in a
    // prepared state.
    if (! prepared)
        prepareToPlay();

    if (processor != nullptr)
        processor->reset();

    return noErr;
}

juce::Array<int> JuceAU::findScopeLayout (AUScope& scope)
{
    juce::Array<int> counts;

    // A missing element keeps its place with a count of 0, so list indices stay equal to bus
    // numbers.
    for (UInt32 i = 0; i < scope.GetNumberOfElements(); ++i)
    {
        auto* element = scope.GetIOElement (i);
        counts.add (element != nullptr ? (int) element->NumberChannels() : 0);
    }

    return counts;
}

void JuceAU::tellProcessorTheLayout (const juce::Array<int>& inputs, const juce::Array<int>& outputs, double rate, int maxFrames)
{
    processor->setPlayConfigDetails (inputs, outputs, rate, maxFrames);

    // Each input bus's active flag follows whether its element has a source. Bus 1 is the side
    // chain, which may be present but unconnected.
    for (int i = 0; i < inputs.size(); ++i)
    {
        auto* input = GetInput ((AudioUnitElement) i);
        processor->setInputBusActive (i, input != nullptr && input->IsActive());
    }
}

void JuceAU::listenToSources (bool shouldListen)
{
    // Removing before adding means repeated preparations never register the callback twice. With
    // false, the loop only removes.
    for (const auto id : { kAudioUnitProperty_SetRenderCallback, kAudioUnitProperty_MakeConnection })
    {
        RemovePropertyListenerWithUserData (id, &InputSourceChangedCallback, this);

        if (shouldListen)
            AddPropertyListener (id, &InputSourceChangedCallback, this);
    }
}

void JuceAU::prepareToPlay()
{
    if (processor == nullptr)
        return;

    const auto inputs = findScopeLayout (Inputs());
    const auto outputs = findScopeLayout (Outputs());
    auto* mainOutput = GetOutput (0);

    if (mainOutput == nullptr)
        throw (OSStatus) kAudioUnitErr_InvalidElement;

    // However many frames per render the host announces, the processor and the scratch channels
    // are prepared for at most the bounded length; longer renders run in slices of it.
    const auto rate = mainOutput->GetStreamFormat().mSampleRate;
    // A host announcing more frames than the bound gets a maxFrames equal to the bound, and Render
    // then splits its longer renders into slices.
    const auto maxFrames = BoundedBlockLength::forAnnounced ((long long) GetMaxFramesPerSlice());

    tellProcessorTheLayout (inputs, outputs, rate, maxFrames);
    listenToSources (true);

    const auto totalInputs = processor->getTotalInputChannels();
    const auto totalOutputs = processor->getTotalOutputChannels();
    // One scratch channel per input and output channel, with at least one, covers the case where
    // every channel comes from an interleaved buffer. For example, 2 main + 2 side-chain inputs
    // and 2 outputs give 6 channels.
    scratch.setSize (juce::jmax (1, totalInputs + totalOutputs), maxFrames + 32);
    scratch.clear();

    // The processor is prepared only after it knows the layout, since its channel totals above
    // come from setPlayConfigDetails.
    processor->prepareToPlay (rate, maxFrames);

    // Reserving MIDI space here keeps the render thread from allocating when it uses the buffer.
    midiEvents.ensureSize (2048);
    midiEvents.clear();

    // The slot array needs one pointer per channel on the wider side, plus four spare. For
    // example, 4 inputs and 2 outputs give 8 slots. renderSlice refuses any block that needs more.
    numChannelSlots = juce::jmax (totalInputs, totalOutputs) + 4;
    channels.calloc ((size_t) numChannelSlots);
    // preparedFrames becomes Render's slice length.
    preparedFrames = maxFrames;
    prepared = true;
}

void JuceAU::InputSourceChangedCallback (void* refCon, AudioUnit, AudioUnitPropertyID, AudioUnitScope scope, AudioUnitElement element)
{
    auto* unit = static_cast<JuceAU*> (refCon);

    // Only input-scope changes matter. A null unit or processor is ignored.
    if (scope != kAudioUnitScope_Input || unit == nullptr || unit->processor == nullptr)
        return;

    // Only the flag changes: the side chain keeps the width of the last preparation and takes
    // effect with the next block.
    auto* input = unit->GetInput (element);
    // This may run while a render is under way. Only the active flag is written here, and the
    // layout stays as the last preparation set it.
    unit->processor->setInputBusActive ((int) element, input != nullptr && input->IsActive());

    // Elements at or beyond maxPulledInputs have no counter, and Render never pulls them.
    if (element < (AudioUnitElement) maxPulledInputs)
        ++unit->sourceChanges[element];
}

//==============================================================================
OSStatus JuceAU::GetPropertyInfo (AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement, UInt32& outDataSize, Boolean& outWritable)
{
    // These record sizes are what GetPropertyInfo reports for the two string conversion
    // properties.
    static_assert (sizeof (AudioUnitParameterStringFromValue) == 24 && sizeof (AudioUnitParameterValueFromString) == 24);

    // Every property handled here lives in the global scope. Any other scope is answered as an
    // invalid property.
    if (scope != kAudioUnitScope_Global)
        return kAudioUnitErr_InvalidProperty;

    switch (id)
    {
        case kAudioUnitProperty_BypassEffect:
        case kAudioUnitProperty_OfflineRender:
            outDataSize = sizeof (UInt32);
            outWritable = true;
            return noErr;
        case kAudioUnitProperty_ParameterStringFromValue:
            outDataSize = sizeof (AudioUnitParameterStringFromValue);
            outWritable = false;
            return noErr;
        case kAudioUnitProperty_ParameterValueFromString:
            outDataSize = sizeof (AudioUnitParameterValueFromString);
            outWritable = false;
            return noErr;
        case kMusicDeviceProperty_InstrumentCount:
            outDataSize = sizeof (UInt32);
            outWritable = false;
            return noErr;
        case processorObjectProperty:
            // Two pointers, the processor and then the unit, matching the layout GetProperty
            // writes.
            outDataSize = 2 * sizeof (void*);
            outWritable = false;
            return noErr;
        default:
            return kAudioUnitErr_InvalidProperty;
    }
}

OSStatus JuceAU::GetProperty (AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement, void* outData)
{
    if (scope != kAudioUnitScope_Global)
        return kAudioUnitErr_InvalidProperty;

    switch (id)
    {
        case kAudioUnitProperty_BypassEffect:
            return writeUInt32 (outData, ShouldBypassEffect() ? 1 : 0);
        case kAudioUnitProperty_OfflineRender:
            return writeUInt32 (outData, processor != nullptr && processor->isNonRealtime() ? 1 : 0);
        case kAudioUnitProperty_ParameterStringFromValue:
            return getStringFromValue (static_cast<AudioUnitParameterStringFromValue*> (outData));
        case kAudioUnitProperty_ParameterValueFromString:
            return getValueFromString (static_cast<AudioUnitParameterValueFromString*> (outData));
        case kMusicDeviceProperty_InstrumentCount:
            return writeUInt32 (outData, 1);
        case processorObjectProperty:
        {
            if (outData == nullptr)
                return kAudio_ParamError;

            // The processor is cast to juce::AudioProcessor before it is stored as void*, so a
            // reader casting back gets the base-class pointer.
            void* const pointers[2] = { static_cast<juce::AudioProcessor*> (processor.get()), this };
            std::memcpy (outData, pointers, sizeof (pointers));
            return noErr;
        }
        default:
            return kAudioUnitErr_InvalidProperty;
    }
}

OSStatus JuceAU::SetProperty (AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement, const void* inData, UInt32 inDataSize)
{
    if (scope != kAudioUnitScope_Global)
        return kAudioUnitErr_InvalidProperty;

    switch (id)
    {
        case kAudioUnitProperty_BypassEffect:
            return setBypassProperty (inData, inDataSize);
        case kAudioUnitProperty_OfflineRender:
        {
            UInt32 value = 0;

            // Short or missing data is refused before the copy, so the read never runs past the
            // host's value.
            if (inData == nullptr || inDataSize < sizeof (value))
                return kAudioUnitErr_InvalidPropertyValue;

            std::memcpy (&value, inData, sizeof (value));

            if (processor != nullptr)
                processor->setNonRealtime (value != 0);

            return noErr;
        }
        default:
            return kAudioUnitErr_InvalidProperty;
    }
}

OSStatus JuceAU::setBypassProperty (const void* inData, UInt32 inDataSize)
{
    UInt32 value = 0;

    if (inData == nullptr || inDataSize < sizeof (value))
        return kAudioUnitErr_InvalidPropertyValue;

    std::memcpy (&value, inData, sizeof (value));
    const auto shouldBypass = value != 0;

    // Setting the bypass to its current state does nothing, so no reset takes place.
    if (shouldBypass == ShouldBypassEffect())
        return noErr;

    // Leaving the bypass starts the processor afresh rather than from the state it had when the
    // bypass began.
    if (! shouldBypass && IsInitialized())
        Reset (kAudioUnitScope_Global, 0);

    SetBypassEffect (shouldBypass);
    return noErr;
}

bool JuceAU::StreamFormatWritable (AudioUnitScope, AudioUnitElement)
{
    // Formats can change only before Initialize. After it, the layout fixed by prepareToPlay holds
    // until Cleanup.
    return ! IsInitialized();
}

UInt32 JuceAU::SupportedNumChannels (const AUChannelInfo** outInfo)
{
    // Pairs of input and output channel counts, the same two configurations Initialize accepts.
    static const AUChannelInfo configurations[] = { { 2, 2 }, { 1, 1 } };

    if (outInfo != nullptr)
        *outInfo = configurations;

    return (UInt32) std::size (configurations);
}

OSStatus JuceAU::Version()
{
    return componentVersion;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> JuceAU::getPosition() const
{
    PositionInfo info;

    // Only a valid sample time is reported. Render advances it by each slice's start, so the
    // processor sees its slice's position.
    if ((lastTimeStamp.mFlags & kAudioTimeStampSampleTimeValid) != 0)
        info.setTimeInSamples ((juce::int64) lastTimeStamp.mSampleTime);

    return info;
}

//==============================================================================
void JuceAU::clearSlots (int count, UInt32 nFrames) noexcept
{
    // Only the first count slots are silenced, which are the output slots when called from
    // renderSlice.
    for (int c = 0; c < count; ++c)
        juce::FloatVectorOperations::clear (channels[c], (int) nFrames);
}

OSStatus JuceAU::Render (AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp, UInt32 nFrames)
{
    // The stamp is stored before any early return, so getPosition always refers to the latest
    // render.
    lastTimeStamp = inTimeStamp;

    if (processor == nullptr)
        return noErr;

    // A render before preparation, or after Cleanup, is refused rather than touching unsized
    // storage.
    if (! prepared || channels == nullptr)
        return kAudioUnitErr_Uninitialized;

    auto* mainInput = GetInput (0);

    if (mainInput == nullptr || ! mainInput->IsActive())
        return kAudioUnitErr_NoConnection;

    // Every input with a source fetches its samples for this block.
    std::array<AUInputElement*, maxPulledInputs> pulled {};
    int numPulled = 0;

    // The change count is read before the pull, so a source change during PullInput shows as a
    // different count afterwards.
    for (UInt32 i = 0; i < Inputs().GetNumberOfElements() && i < (UInt32) maxPulledInputs; ++i)
    {
        const auto changesBefore = sourceChanges[i].load();
        auto* input = GetInput (i);

        if (input == nullptr || ! input->IsActive())
            continue;

        const auto status = input->PullInput (ioActionFlags, inTimeStamp, i, nFrames);

        if (status != noErr)
        {
            // A side chain whose source the host removed or replaced while this block was under
            // way is left out of it (its slots carry silence); a source that is there and fails
            // fails the block.
            const auto sourceWentAway = i > 0 && status == kAudioUnitErr_NoConnection
                                        && (! input->IsActive() || sourceChanges[i].load() != changesBefore);

            if (sourceWentAway)
                continue;

            return status;
        }

        // pulled holds only inputs that delivered, packed from index 0, so its indices need not
        // match element numbers.
        pulled[(size_t) numPulled++] = input;
    }

    // A render longer than the preparation runs in slices of the prepared length.
    const auto numFrames = (int) nFrames;
    // For example, 1000 frames with 512 prepared run as slices of 512 at start 0 and 488 at start
    // 512. jmax keeps a zero length from looping forever.
    const auto sliceLength = juce::jmax (1, preparedFrames);

    for (int start = 0; start < numFrames; start += sliceLength)
    {
        lastTimeStamp.mSampleTime = inTimeStamp.mSampleTime + (Float64) start;
        const auto status = renderSlice (pulled, numPulled, start, juce::jmin (sliceLength, numFrames - start));

        if (status != noErr)
            return status;
    }

    // Cleared for every completed render, because the processor's output replaced whatever the
    // buffers held.
    ioActionFlags &= ~(AudioUnitRenderActionFlags) kAudioUnitRenderAction_OutputIsSilence;
    return noErr;
}

OSStatus JuceAU::renderSlice (const std::array<AUInputElement*, maxPulledInputs>& pulled, int numPulled, int start, int n)
{
    const auto nFrames = (UInt32) n;
    const auto inputChannels = processor->getActiveInputChannels();
    const auto outputChannels = processor->getTotalOutputChannels();
    // The buffer passed to the processor is as wide as the larger of the active input and output
    // channel counts.
    const auto bufferChannels = juce::jmax (inputChannels, outputChannels);

    // The layout is fixed from the preparation on; one that outgrew it is refused, never written.
    if (bufferChannels > numChannelSlots || n > scratch.getNumSamples())
        return kAudioUnitErr_FormatNotSupported;

    auto* const* scratchChannels = scratch.getArrayOfWritePointers();
    const auto numScratch = scratch.getNumChannels();
    int nextScratch = 0;
    bool reinterleave = false;

    // The output buffers first: a one-channel buffer is a slot itself, the channels of an
    // interleaved one get scratch channels.
    int slot = 0;

    // Output slots come first, so slots 0 to outputChannels - 1 always hold output memory that the
    // main input is copied into.
    for (UInt32 e = 0; e < Outputs().GetNumberOfElements() && slot < outputChannels; ++e)
    {
        auto* output = Outputs().GetIOElement (e);

        if (output == nullptr)
            return kAudioUnitErr_InvalidElement; // returned, not thrown: this is the render thread

        auto& list = output->GetBufferList();

        for (UInt32 b = 0; b < list.mNumberBuffers && slot < outputChannels; ++b)
        {
            const auto& buffer = list.mBuffers[b];

            if (buffer.mNumberChannels == 1)
            {
                // A one-channel buffer holds frames contiguously, so this slice starts start
                // samples in.
                channels[slot++] = static_cast<float*> (buffer.mData) + start;
                continue;
            }

            // The interleaved host buffer is written back after processing, from scratch channels
            // handed out in this order.
            reinterleave = true;

            for (UInt32 c = 0; c < buffer.mNumberChannels && slot < outputChannels; ++c)
            {
                if (nextScratch >= numScratch)
                    return kAudioUnitErr_FormatNotSupported;

                channels[slot++] = scratchChannels[nextScratch++];
            }
        }
    }

    const auto collectedOutputs = slot;

    // A host offering fewer output channels than the processor expects cannot be processed in
    // place.
    if (collectedOutputs < outputChannels)
        return kAudio_ParamError;

    // Then the inputs, slot by slot again: the main input lands in the output slots (processed in
    // place), the side chain's channels follow as slots of their own.
    slot = 0;

    for (int p = 0; p < numPulled && slot < inputChannels; ++p)
    {
        auto& list = pulled[(size_t) p]->GetBufferList();

        for (UInt32 b = 0; b < list.mNumberBuffers && slot < inputChannels; ++b)
        {
            const auto& buffer = list.mBuffers[b];
            // In an interleaved buffer each frame holds mNumberChannels samples, so the slice
            // offset is scaled. For example, stride 2 and start 512 give offset 1024.
            auto* data = static_cast<float*> (buffer.mData) + (size_t) start * buffer.mNumberChannels;

            if (buffer.mNumberChannels == 1)
            {
                // Past the output slots (the side chain), the slot points straight at the host's
                // input. Within them, the input is copied into the output memory unless the host
                // already gave the same memory for both.
                if (slot >= collectedOutputs)
                    channels[slot] = data;
                else if (channels[slot] != data)
                    juce::FloatVectorOperations::copy (channels[slot], data, n);

                ++slot;
                continue;
            }

            const auto stride = (int) buffer.mNumberChannels;

            for (int c = 0; c < stride && slot < inputChannels; ++c, ++slot)
            {
                // Interleaved side-chain channels get scratch channels of their own, because there
                // is no output memory beneath them.
                if (slot >= collectedOutputs)
                {
                    if (nextScratch >= numScratch)
                        return kAudioUnitErr_FormatNotSupported;

                    channels[slot] = scratchChannels[nextScratch++];
                }

                auto* destination = channels[slot];

                // Sample i of channel c sits at i × stride + c in the interleaved buffer.
                for (int i = 0; i < n; ++i)
                    destination[i] = data[i * stride + c];
            }
        }
    }

    // Slots that an active flag promises but no pulled source filled (a source removed while this
    // block was under way) carry silence.
    for (; slot < inputChannels; ++slot)
    {
        // A filled-in side-chain slot needs its own scratch memory before it can be cleared.
        if (slot >= collectedOutputs)
        {
            if (nextScratch >= numScratch)
                return kAudioUnitErr_FormatNotSupported;

            channels[slot] = scratchChannels[nextScratch++];
        }

        juce::FloatVectorOperations::clear (channels[slot], n);
    }

    // This buffer refers to the slot pointers without copying samples, so the processor works in
    // host or scratch memory directly.
    juce::AudioBuffer<float> buffer (channels.get(), bufferChannels, n);

    {
        // Whoever else takes the callback lock holds it only briefly; the block waits for it.
        const juce::ScopedLock lock (processor->getCallbackLock());

        // A suspended processor produces silence in the output slots, and a bypassed unit goes
        // through the processor's bypass path.
        if (processor->isSuspended())
            clearSlots (outputChannels, nFrames);
        else if (ShouldBypassEffect())
            processor->processBlockBypassed (buffer, midiEvents);
        else
            processor->processBlock (buffer, midiEvents);
    }

    // Cleared after each slice, so MIDI from one slice is never handed to the next.
    midiEvents.clear();

    // Interleaved output buffers are filled back from their scratch channels, in the same order.
    if (reinterleave)
    {
        // Output scratch channels were handed out first, from index 0, so counting again from 0 in
        // the same walk finds each one.
        int scratchIndex = 0;
        slot = 0;

        for (UInt32 e = 0; e < Outputs().GetNumberOfElements() && slot < outputChannels; ++e)
        {
            // No null check is needed here, because the first walk already returned on any missing
            // output element.
            auto& list = Outputs().GetIOElement (e)->GetBufferList();

            for (UInt32 b = 0; b < list.mNumberBuffers && slot < outputChannels; ++b)
            {
                const auto& buffer = list.mBuffers[b];

                if (buffer.mNumberChannels == 1)
                {
                    ++slot;
                    continue;
                }

                const auto stride = (int) buffer.mNumberChannels;
                // The same slice offset as for the inputs: start frames times the buffer's channel
                // count.
                auto* data = static_cast<float*> (buffer.mData) + (size_t) start * buffer.mNumberChannels;

                for (int c = 0; c < stride && slot < outputChannels; ++c, ++slot)
                {
                    const auto* source = scratchChannels[scratchIndex++];

                    for (int i = 0; i < n; ++i)
                        data[i * stride + c] = source[i];
                }
            }
        }
    }

    // Side-chain scratch channels are never written back, because only the output buffers return
    // to the host.
    return noErr;
}
