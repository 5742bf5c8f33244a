#pragma once

#include "JuceAUBaseClass.h"
#include "OrvaneK77RIdentity.h"
#include "PluginProcessor.h"

#include <array>
#include <atomic>
#include <memory>

/**
    The plug-in as an Audio Unit: two input elements (0 the main input, 1 the external side chain)
    and one output element, in front of the audio processor.

    The unit tells the processor its bus layout from its elements (a channel count per element and,
    per input, an active flag that follows whether the host gave the element a source) and builds
    every block's channel list bus by bus: the output buffers carrying a copy of the main input,
    processed in place, then the channels of a connected side chain. Interleaved host buffers pass
    through scratch channels. Parameters are presented in the host's terms: stepped parameters as
    indexed values 0 ... steps - 1 with their texts as value names, continuous ones from 0 to 1.

    Threads: properties, Initialize, Reset and Cleanup on the host's configuration threads, Render
    on its render thread, which never allocates or logs and takes only the processor's callback
    lock, around the processor call. A connection change writes one atomic active flag that the
    next block reads, and counts the change for the element.
*/
class JuceAU final : public JuceAUBaseClass,
                     public juce::AudioProcessorListener,
                     public juce::AudioPlayHead
{
public:
    /** The version the component answers: major, minor and patch in bits 16, 8 and 0. */
    static constexpr ComponentResult componentVersion = (ComponentResult) OrvaneK77RIdentity::versionCode;

    /** The most input elements a render pulls (this unit has two). */
    static constexpr int maxPulledInputs = 8;

    /** Property of the processor object: the processor and the unit pointers. */
    static constexpr AudioUnitPropertyID processorObjectProperty = 0x1a45ffe9;

    /** Creates the unit and its processor; throws kAudioUnitErr_InvalidElement when an element is
        missing. */
    explicit JuceAU (AudioComponentInstance component);
    ~JuceAU() override;

    //==============================================================================
    OSStatus Initialize() override;
    void Cleanup() override;
    OSStatus Reset (AudioUnitScope scope, AudioUnitElement element) override;
    OSStatus GetPropertyInfo (AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, UInt32& outDataSize, Boolean& outWritable) override;
    OSStatus GetProperty (AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* outData) override;
    OSStatus SetProperty (AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* inData, UInt32 inDataSize) override;
    bool StreamFormatWritable (AudioUnitScope scope, AudioUnitElement element) override;
    UInt32 SupportedNumChannels (const AUChannelInfo** outInfo) override;
    OSStatus Version() override;
    OSStatus Render (AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp, UInt32 nFrames) override;

    //==============================================================================
    // Parameter presentation (global scope; the parameter ID is the processor's index).

    OSStatus GetParameterInfo (AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& info) override;
    OSStatus GetParameter (AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element, AudioUnitParameterValue& outValue) override;
    OSStatus SetParameter (AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element, AudioUnitParameterValue value, UInt32 bufferOffsetInFrames) override;
    OSStatus GetParameterValueStrings (AudioUnitScope scope, AudioUnitParameterID id, CFArrayRef* outStrings) override;

    //==============================================================================
    /** Prepares the processor for the elements' layout, the output's rate and the maximum frames
        per render (at most BoundedBlockLength::samples), and sizes the block-time storage. */
    void prepareToPlay();

    /** The channel count of every element of a scope, in element order (0 for a missing one). */
    static juce::Array<int> findScopeLayout (AUScope& scope);

    /** Called by the base when the host sets a render callback or a connection. */
    static void InputSourceChangedCallback (void* refCon, AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element);

    /** The processor (tests and the processor-object property). */
    OrvaneK77RAudioProcessor* getProcessor() const noexcept { return processor.get(); }

    //==============================================================================
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    /** The position of the block in progress, from the host's time stamp. */
    juce::Optional<PositionInfo> getPosition() const override;

private:
    // The host value of a parameter is its normalised value times this.
    float getScale (int index) const;
    juce::AudioProcessorParameter* parameterAt (AudioUnitParameterID id) const;
    OSStatus getStringFromValue (AudioUnitParameterStringFromValue* record) const;
    OSStatus getValueFromString (AudioUnitParameterValueFromString* record) const;
    OSStatus setBypassProperty (const void* inData, UInt32 inDataSize);
    void tellProcessorTheLayout (const juce::Array<int>& inputs, const juce::Array<int>& outputs, double rate, int maxFrames);
    void listenToSources (bool shouldListen);
    void clearSlots (int count, UInt32 nFrames) noexcept;

    // One slice of a render, frames start ... start + n - 1 of the host's and the pulled buffers
    // (n at most the prepared length).
    OSStatus renderSlice (const std::array<AUInputElement*, maxPulledInputs>& pulled, int numPulled, int start, int n);

    juce::ScopedJuceInitialiser_GUI libraryInitialiser;
    std::unique_ptr<OrvaneK77RAudioProcessor> processor;
    juce::AudioBuffer<float> scratch { 2, 16 };
    juce::HeapBlock<float*> channels;
    int numChannelSlots = 0;
    int preparedFrames = 0; // the block length of the preparation: the bounded maximum frames
    juce::MidiBuffer midiEvents;
    bool prepared = false;
    AudioTimeStamp lastTimeStamp {};

    // Source changes per input element, counted by the source listener: a render tells a source
    // removed during its pull from one that failed.
    std::array<std::atomic<juce::uint32>, maxPulledInputs> sourceChanges {};

    JUCE_DECLARE_NON_COPYABLE (JuceAU)
};
