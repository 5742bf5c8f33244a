/*
 * Drives the Audio Unit from tests the way a host does. The constructor opens the unit through its
 * factory and the destructor uninitialises and closes it; every other method goes through the
 * Audio Unit calls on that one instance. Inputs are fed by a static render callback that copies
 * from a Source signal whose read position advances with each pull. render builds a buffer list
 * from the output's current format, renders into it, unpacks it into a JUCE buffer and advances
 * the sample time. The free helpers make repeatable test signals and compare buffers bit for bit.
 */
#include "FakeAUHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

FakeAUHost::FakeAUHost()
{
    // A factory or open failure is recorded as a test failure, not thrown, so the object is still
    // built.
    instance.plugIn = OrvaneK77RAUFactory (nullptr);

    if (instance.plugIn == nullptr || instance.plugIn->Open (instance.plugIn, &instance) != noErr)
        ADD_FAILURE() << "the unit did not open";
}

FakeAUHost::~FakeAUHost()
{
    // Only a unit the factory produced is torn down: uninitialised first, then closed.
    if (instance.plugIn != nullptr)
    {
        AudioUnitUninitialize (unit());
        instance.plugIn->Close (instance.plugIn);
    }
}

JuceAU& FakeAUHost::au()
{
    void* pointers[2] {};
    // Of the two pointers the property writes, the second is taken as the unit object. The size
    // pointer is passed as null.
    EXPECT_EQ (AudioUnitGetProperty (unit(), JuceAU::processorObjectProperty, kAudioUnitScope_Global, 0, pointers, nullptr), noErr);
    return *static_cast<JuceAU*> (pointers[1]);
}

OrvaneK77RAudioProcessor& FakeAUHost::processor()
{
    return *au().getProcessor();
}

OSStatus FakeAUHost::setFormat (AudioUnitScope scope, AudioUnitElement element, UInt32 channels, double rate, bool interleaved)
{
    AudioStreamBasicDescription f {};
    f.mSampleRate = rate;
    f.mFormatID = kAudioFormatLinearPCM;
    // The non-interleaved flag is set only when not interleaved. Bytes per frame cover all
    // channels in one buffer when interleaved (stereo: 8), or a single float per buffer otherwise.
    f.mFormatFlags = kAudioFormatFlagsNativeFloatPacked | (interleaved ? 0u : (UInt32) kAudioFormatFlagIsNonInterleaved);
    f.mBytesPerFrame = interleaved ? 4 * channels : 4;
    f.mBytesPerPacket = f.mBytesPerFrame;
    f.mFramesPerPacket = 1;
    f.mChannelsPerFrame = channels;
    f.mBitsPerChannel = 32;
    return AudioUnitSetProperty (unit(), kAudioUnitProperty_StreamFormat, scope, element, &f, sizeof (f));
}

AudioStreamBasicDescription FakeAUHost::format (AudioUnitScope scope, AudioUnitElement element)
{
    AudioStreamBasicDescription f {};
    UInt32 size = sizeof (f);
    EXPECT_EQ (AudioUnitGetProperty (unit(), kAudioUnitProperty_StreamFormat, scope, element, &f, &size), noErr);
    return f;
}

OSStatus FakeAUHost::setMaxFrames (UInt32 frames)
{
    return setUInt32 (kAudioUnitProperty_MaximumFramesPerSlice, frames);
}

OSStatus FakeAUHost::supplyInput (void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames, AudioBufferList* data)
{
    // refCon is the Source given to feed or reconnect; calls counts every pull and is what pulls()
    // reports.
    auto& source = *static_cast<Source*> (refCon);
    ++source.calls;

    const auto channels = source.signal.getNumChannels();
    const auto n = (int) frames;

    // Buffer b is pointed at its own slice of channels x frames host samples, starting b x frames
    // floats in.
    if (source.ownBuffers)
    {
        // The host's own samples instead of the unit's buffers (non-interleaved only).
        source.ownSamples.assign ((size_t) channels * frames, 0.0f);

        for (UInt32 b = 0; b < data->mNumberBuffers; ++b)
            data->mBuffers[b].mData = source.ownSamples.data() + (size_t) b * frames;
    }

    // channel counts across buffers. With two non-interleaved buffers, buffer 0 is channel 0 and
    // buffer 1 is channel 1. With one interleaved stereo buffer the stride is 2, so sample i of
    // channel c lands at i x 2 + c.
    int channel = 0;

    for (UInt32 b = 0; b < data->mNumberBuffers; ++b)
    {
        auto& buffer = data->mBuffers[b];
        const auto stride = (int) buffer.mNumberChannels;
        auto* samples = static_cast<float*> (buffer.mData);

        for (int c = 0; c < stride; ++c, ++channel)
            for (int i = 0; i < n; ++i)
            {
                const auto at = source.position + i;
                // Channels beyond the signal's, or frames past its end, are written as zeros. For
                // example, a 2048-sample signal pulled in 512-frame blocks gives silence from the
                // fifth pull on.
                samples[i * stride + c] = (channel < channels && at < source.signal.getNumSamples()) ? source.signal.getSample (channel, at) : 0.0f;
            }
    }

    // The position advances on every pull, and reconnect resumes from it.
    source.position += n;
    return noErr;
}

OSStatus FakeAUHost::feed (AudioUnitElement element, const juce::AudioBuffer<float>& signal, bool ownBuffers)
{
    // The Source lives on the heap, so the pointer registered as refCon does not move when the
    // unique_ptr is moved into sources. It is kept only when the set succeeds and the element is 0
    // or 1.
    auto source = std::make_unique<Source>();
    source->signal = signal;
    source->ownBuffers = ownBuffers;

    AURenderCallbackStruct callback { &supplyInput, source.get() };
    const auto status = AudioUnitSetProperty (unit(), kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, element, &callback, sizeof (callback));

    if (status == noErr && element < sources.size())
        sources[element] = std::move (source);

    return status;
}

OSStatus FakeAUHost::reconnect (AudioUnitElement element)
{
    if (element >= sources.size() || sources[element] == nullptr)
        return kAudio_ParamError;

    // The same Source object is registered again, so position and calls carry on from where they
    // stopped.
    AURenderCallbackStruct callback { &supplyInput, sources[element].get() };
    return AudioUnitSetProperty (unit(), kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, element, &callback, sizeof (callback));
}

OSStatus FakeAUHost::disconnect (AudioUnitElement element)
{
    // A null callback removes the input's source. The Source itself stays in sources, so a render
    // still under way can finish reading it.
    AURenderCallbackStruct none { nullptr, nullptr };
    return AudioUnitSetProperty (unit(), kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, element, &none, sizeof (none));
}

OSStatus FakeAUHost::connect (AudioUnitElement element, AudioUnit source)
{
    // Connects the source unit's output 0 to this input element.
    AudioUnitConnection connection { source, 0, element };
    return AudioUnitSetProperty (unit(), kAudioUnitProperty_MakeConnection, kAudioUnitScope_Input, element, &connection, sizeof (connection));
}

OSStatus FakeAUHost::render (juce::AudioBuffer<float>& output, int numFrames)
{
    // The output format is read on every call, so a format set between renders decides the layout.
    const auto f = format (kAudioUnitScope_Output, 0);
    const auto channels = (int) f.mChannelsPerFrame;
    const auto interleaved = (f.mFormatFlags & kAudioFormatFlagIsNonInterleaved) == 0;
    // Interleaved output uses one buffer holding every channel; otherwise there is one buffer per
    // channel.
    const auto buffers = interleaved ? 1 : channels;

    outputSamples.assign ((size_t) channels * (size_t) numFrames, 0.0f);
    outputList.assign (sizeof (AudioBufferList) + sizeof (AudioBuffer) * (size_t) buffers, 0);
    auto* list = reinterpret_cast<AudioBufferList*> (outputList.data());
    list->mNumberBuffers = (UInt32) buffers;

    for (int b = 0; b < buffers; ++b)
    {
        auto& buffer = list->mBuffers[b];
        buffer.mNumberChannels = interleaved ? (UInt32) channels : 1;
        buffer.mDataByteSize = (UInt32) (sizeof (float) * buffer.mNumberChannels * (size_t) numFrames);
        // Non-interleaved buffer b starts b x numFrames floats into the shared samples; an
        // interleaved layout has a single buffer at offset 0.
        buffer.mData = outputSamples.data() + (size_t) b * (size_t) numFrames;
    }

    AudioTimeStamp timeStamp {};
    timeStamp.mSampleTime = sampleTime;
    timeStamp.mFlags = kAudioTimeStampSampleTimeValid;
    // The silence flag is set before the render so the check afterwards can see that the unit
    // cleared it.
    AudioUnitRenderActionFlags flags = kAudioUnitRenderAction_OutputIsSilence;

    const auto status = AudioUnitRender (unit(), &flags, &timeStamp, 0, (UInt32) numFrames, list);
    // The sample time advances even when the render fails.
    sampleTime += numFrames;

    output.setSize (channels, numFrames);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < numFrames; ++i)
            output.setSample (c, i, interleaved ? outputSamples[(size_t) (i * channels + c)] : outputSamples[(size_t) (c * numFrames + i)]);

    if (status == noErr)
    {
        EXPECT_EQ (flags & kAudioUnitRenderAction_OutputIsSilence, 0u) << "a render clears the silence flag";
    }

    return status;
}

juce::AudioBuffer<float> FakeAUHost::renderAll (int numSamples, int blockSize)
{
    const auto channels = (int) format (kAudioUnitScope_Output, 0).mChannelsPerFrame;
    juce::AudioBuffer<float> result (channels, numSamples);
    juce::AudioBuffer<float> block;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        // The last block is shorter when blockSize does not divide numSamples: 1000 samples in
        // blocks of 256 render as 256, 256, 256 and 232.
        const auto n = juce::jmin (blockSize, numSamples - start);
        EXPECT_EQ (render (block, n), noErr);

        for (int c = 0; c < channels; ++c)
            result.copyFrom (c, start, block, c, 0, n);
    }

    return result;
}

OSStatus FakeAUHost::getUInt32 (AudioUnitPropertyID id, UInt32& value, AudioUnitScope scope)
{
    UInt32 size = sizeof (value);
    // Element 0 is always used; only the scope can be chosen.
    return AudioUnitGetProperty (unit(), id, scope, 0, &value, &size);
}

OSStatus FakeAUHost::setUInt32 (AudioUnitPropertyID id, UInt32 value, AudioUnitScope scope)
{
    return AudioUnitSetProperty (unit(), id, scope, 0, &value, sizeof (value));
}

OSStatus FakeAUHost::propertyInfo (AudioUnitPropertyID id, AudioUnitScope scope, UInt32& size, bool& writable)
{
    Boolean isWritable = false;
    const auto status = AudioUnitGetPropertyInfo (unit(), id, scope, 0, &size, &isWritable);
    writable = isWritable != 0;
    return status;
}

OSStatus FakeAUHost::setParameter (AudioUnitParameterID id, float value, AudioUnitScope scope, AudioUnitElement element)
{
    return AudioUnitSetParameter (unit(), id, scope, element, value, 0);
}

OSStatus FakeAUHost::getParameter (AudioUnitParameterID id, float& value, AudioUnitScope scope, AudioUnitElement element)
{
    return AudioUnitGetParameter (unit(), id, scope, element, &value);
}

//==============================================================================
juce::AudioBuffer<float> testSignal (int channels, int numSamples, double rate, float level, int seed)
{
    juce::AudioBuffer<float> signal (channels, numSamples);
    juce::Random random (seed);

    for (int c = 0; c < channels; ++c)
    {
        // The base frequency is 110 x (1 + c + seed % 5). With seed 1, channel 0 is at 220 Hz and
        // channel 1 at 330 Hz. A second partial sits at 2.7 times the base with half the
        // amplitude.
        const auto frequency = 110.0 * (1 + c + seed % 5);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = (double) i / rate;
            const auto tone = std::sin (juce::MathConstants<double>::twoPi * frequency * t)
                              + 0.5 * std::sin (juce::MathConstants<double>::twoPi * 2.7 * frequency * t);
            // Noise adds at most ±0.025 before scaling by level. The generator is seeded, so equal
            // arguments give identical signals.
            signal.setSample (c, i, level * (float) (0.6 * tone + 0.05 * (random.nextDouble() - 0.5)));
        }
    }

    return signal;
}

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Buffers of different shapes are never identical.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}
