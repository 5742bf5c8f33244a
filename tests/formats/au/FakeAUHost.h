#pragma once

#include "AUEntryPoints.h"
#include "JuceAU.h"
#include "standin/AudioUnitAPI.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>
#include <vector>

/**
    A host of our own for the Audio Unit: it opens the unit through its factory and then talks to
    it only through the Audio Unit calls, as a host does. Inputs are fed from signals by render
    callbacks (or from another unit by a connection), outputs are rendered into buffer lists laid
    out as the output's format says, non-interleaved or interleaved.
*/
class FakeAUHost
{
public:
    FakeAUHost();
    ~FakeAUHost();

    /** The open instance. */
    AudioUnit unit() noexcept { return &instance; }

    /** The unit object and its processor, through the processor-object property. */
    JuceAU& au();
    OrvaneK77RAudioProcessor& processor();

    /** Sets the stream format of an element: float, packed, the channels and rate given. */
    OSStatus setFormat (AudioUnitScope scope, AudioUnitElement element, UInt32 channels, double rate = 48000.0, bool interleaved = false);

    /** The stream format of an element. */
    AudioStreamBasicDescription format (AudioUnitScope scope, AudioUnitElement element);

    /** Sets the maximum frames per render. */
    OSStatus setMaxFrames (UInt32 frames);

    OSStatus initialize() { return AudioUnitInitialize (unit()); }
    OSStatus uninitialize() { return AudioUnitUninitialize (unit()); }
    OSStatus reset() { return AudioUnitReset (unit(), kAudioUnitScope_Global, 0); }

    /** Feeds an input from a signal, block after block, through a render callback; the callback
        writes into the unit's buffers, or with ownBuffers points them at the host's samples. */
    OSStatus feed (AudioUnitElement element, const juce::AudioBuffer<float>& signal, bool ownBuffers = false);

    /** Gives an input its last source back (the callback of the last feed, where it stopped). */
    OSStatus reconnect (AudioUnitElement element);

    /** Removes an input's render callback. */
    OSStatus disconnect (AudioUnitElement element);

    /** Makes another unit's output 0 the source of an input. */
    OSStatus connect (AudioUnitElement element, AudioUnit source);

    /** Renders one block of the output into a buffer (channels as the output's format), laid out
        as the format says. The block's sample time advances with every call. */
    OSStatus render (juce::AudioBuffer<float>& output, int numFrames);

    /** Renders a whole signal in blocks; the result has the output's channels. */
    juce::AudioBuffer<float> renderAll (int numSamples, int blockSize);

    /** A UInt32 property of the global scope, or the status. */
    OSStatus getUInt32 (AudioUnitPropertyID id, UInt32& value, AudioUnitScope scope = kAudioUnitScope_Global);
    OSStatus setUInt32 (AudioUnitPropertyID id, UInt32 value, AudioUnitScope scope = kAudioUnitScope_Global);

    /** Size and writability of a property. */
    OSStatus propertyInfo (AudioUnitPropertyID id, AudioUnitScope scope, UInt32& size, bool& writable);

    /** Parameters in the global scope. */
    OSStatus setParameter (AudioUnitParameterID id, float value, AudioUnitScope scope = kAudioUnitScope_Global, AudioUnitElement element = 0);
    OSStatus getParameter (AudioUnitParameterID id, float& value, AudioUnitScope scope = kAudioUnitScope_Global, AudioUnitElement element = 0);

    /** Calls of the render callbacks so far, per input element. */
    int pulls (AudioUnitElement element) const { return sources[element] != nullptr ? sources[element]->calls : 0; }

private:
    struct Source
    {
        juce::AudioBuffer<float> signal;
        int position = 0;
        int calls = 0;
        bool ownBuffers = false;
        std::vector<float> ownSamples;
    };

    static OSStatus supplyInput (void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames, AudioBufferList* data);

    ComponentInstanceRecord instance;
    std::array<std::unique_ptr<Source>, 2> sources;
    std::vector<float> outputSamples;
    std::vector<unsigned char> outputList;
    double sampleTime = 0.0;
};

/** A signal of a few sines and a little noise, different on every channel. */
juce::AudioBuffer<float> testSignal (int channels, int numSamples, double rate, float level, int seed);

/** Whether two buffers hold the same samples bit for bit. */
bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);
