// The Audio Unit's buses, side chain, preparation, bypass and render, through the fake host, with
// the processor driven directly as the reference.

#include "../../HeapBytesInUse.h"
#include "FakeAUHost.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
constexpr double rate = 48000.0;
constexpr int maxFrames = 512;

/** A unit with its formats set, fed and initialized. */
struct Session
{
    Session (int mainChannels, int sideChainChannels, bool sideChainConnected, int numSamples = 4096)
        : Session (testSignal (mainChannels, numSamples, rate, 0.05f, 1), testSignal (sideChainChannels, numSamples, rate, 0.9f, 2), sideChainConnected)
    {
    }

    /** The elements as wide as the signals. */
    Session (const juce::AudioBuffer<float>& mainSignal, const juce::AudioBuffer<float>& sideChainSignal, bool sideChainConnected)
        : main (mainSignal), sideChain (sideChainSignal)
    {
        const auto mainChannels = (UInt32) main.getNumChannels();
        EXPECT_EQ (host.setFormat (kAudioUnitScope_Output, 0, mainChannels, rate), noErr);
        EXPECT_EQ (host.setFormat (kAudioUnitScope_Input, 0, mainChannels, rate), noErr);
        EXPECT_EQ (host.setFormat (kAudioUnitScope_Input, 1, (UInt32) sideChain.getNumChannels(), rate), noErr);
        EXPECT_EQ (host.setMaxFrames (maxFrames), noErr);
        EXPECT_EQ (host.feed (0, main), noErr);

        if (sideChainConnected)
        {
            EXPECT_EQ (host.feed (1, sideChain), noErr);
        }

        EXPECT_EQ (host.initialize(), noErr);
    }

    FakeAUHost host;
    juce::AudioBuffer<float> main, sideChain;
};

/** The processor driven directly with the layout of the unit's elements, each input bus as wide
    as its element, and then prepared; blocks carry the main channels, then the side chain's while
    it is active. */
struct Reference
{
    Reference (int mainChannels, int sideChainChannels, bool sideChainActive)
        : processor (OrvaneK77RAudioProcessor::create (juce::AudioProcessor::wrapperType_AudioUnit)),
          sideChainWidth (sideChainChannels)
    {
        processor->setMirrorsFrameworkBuses (false);
        processor->setPlayConfigDetails ({ mainChannels, sideChainChannels }, { mainChannels }, rate, maxFrames);
        processor->setInputBusActive (0, true);
        setSideChainActive (sideChainActive);
        processor->prepareToPlay (rate, maxFrames);
    }

    void setSideChainActive (bool active)
    {
        processor->setInputBusActive (1, active);
        sideChainOn = active;
    }

    /** Processes a stretch of both signals in blocks; returns the main channels. */
    juce::AudioBuffer<float> process (const juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>& sideChain, int start, int numSamples, int blockSize)
    {
        const auto mainChannels = main.getNumChannels();
        juce::AudioBuffer<float> result (mainChannels, numSamples);
        juce::MidiBuffer midi;

        for (int done = 0; done < numSamples; done += blockSize)
        {
            const auto n = juce::jmin (blockSize, numSamples - done);
            juce::AudioBuffer<float> block (mainChannels + (sideChainOn ? sideChainWidth : 0), n);

            for (int c = 0; c < mainChannels; ++c)
                block.copyFrom (c, 0, main, c, start + done, n);

            for (int c = 0; sideChainOn && c < sideChainWidth; ++c)
                block.copyFrom (mainChannels + c, 0, sideChain, c, start + done, n);

            if (bypassed)
                processor->processBlockBypassed (block, midi);
            else
                processor->processBlock (block, midi);

            for (int c = 0; c < mainChannels; ++c)
                result.copyFrom (c, done, block, c, 0, n);
        }

        return result;
    }

    std::unique_ptr<OrvaneK77RAudioProcessor> processor;
    int sideChainWidth;
    bool sideChainOn = false;
    bool bypassed = false;
};

double rmsOf (const juce::AudioBuffer<float>& buffer)
{
    double sum = 0.0;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            sum += (double) buffer.getSample (c, i) * buffer.getSample (c, i);

    return std::sqrt (sum / (double) (buffer.getNumChannels() * buffer.getNumSamples()));
}

/** A stretch of a signal. */
juce::AudioBuffer<float> slice (const juce::AudioBuffer<float>& signal, int start, int numSamples)
{
    juce::AudioBuffer<float> part (signal.getNumChannels(), numSamples);

    for (int c = 0; c < signal.getNumChannels(); ++c)
        part.copyFrom (c, 0, signal, c, start, numSamples);

    return part;
}
} // namespace

//==============================================================================
TEST (AudioUnitBuses, LayoutAndChannelListFollowTheElements)
{
    // The processor sees one bus per element with the element's width; the side chain's flag is
    // its connection; a block carries the main channels and then those of a connected side chain,
    // which gives the same samples as the processor driven directly with that layout.
    struct Case
    {
        int main, sideChain;
        bool connected;
        int activeChannels;
    };
    const Case cases[] = {
        { 2, 2, true, 4 }, // stereo with a stereo side chain: 4 slots
        { 2, 2, false, 2 }, // no side chain connected: the main slots only
        { 2, 1, true, 3 }, // a mono side chain beside a stereo input
        { 1, 1, true, 2 }, // mono throughout
        { 1, 2, true, 3 }, // the side chain keeps its stereo default beside a mono input
    };

    for (const auto& c : cases)
    {
        const auto what = ::testing::Message() << c.main << " in, side chain " << c.sideChain << (c.connected ? " connected" : " open");
        Session session (c.main, c.sideChain, c.connected);
        auto& processor = session.host.processor();

        EXPECT_EQ (processor.getBusInputChannels (0), c.main) << what;
        EXPECT_EQ (processor.getBusInputChannels (1), c.sideChain) << what;
        EXPECT_EQ (processor.getBusOutputChannels (0), c.main) << what;
        EXPECT_TRUE (processor.isInputBusActive (0)) << what;
        EXPECT_EQ (processor.isInputBusActive (1), c.connected) << what;
        EXPECT_EQ (processor.getActiveInputChannels(), c.activeChannels) << what;

        Reference reference (c.main, c.sideChain, c.connected);
        const auto rendered = session.host.renderAll (4096, 512);
        EXPECT_TRUE (identical (rendered, reference.process (session.main, session.sideChain, 0, 4096, 512))) << what;
    }
}

TEST (AudioUnitBuses, SideChainKeysWithEveryChannelOfItsOwnWidth)
{
    // The processor is prepared for each element's own width, so every channel of the key reaches
    // the detector, which takes their mean: a key on the right channel alone keys as one on the
    // left, never as no key, and a stereo key carrying one signal on both channels keys exactly as
    // a mono key carrying it. Each case equals the processor driven directly with that layout.
    constexpr int numSamples = 4096;
    const auto key = testSignal (1, numSamples, rate, 0.9f, 2);

    enum Placement
    {
        left,
        right,
        both,
        silent
    };

    const auto keyOn = [&] (int width, Placement placement)
    {
        juce::AudioBuffer<float> signal (width, numSamples);
        signal.clear();

        for (int c = 0; c < width; ++c)
            if (placement == both || (placement == left && c == 0) || (placement == right && c == 1))
                signal.copyFrom (c, 0, key, 0, 0, numSamples);

        return signal;
    };

    const auto renderAndCompare = [&] (int mainChannels, int keyChannels, Placement placement)
    {
        const auto what = ::testing::Message() << mainChannels << " in, " << keyChannels << "-channel key, placement " << (int) placement;
        Session session (testSignal (mainChannels, numSamples, rate, 0.05f, 1), keyOn (keyChannels, placement), true);
        auto& processor = session.host.processor();
        EXPECT_EQ (processor.getBusInputChannels (1), keyChannels) << what;
        EXPECT_EQ (processor.getTotalInputChannels(), mainChannels + keyChannels) << what;
        EXPECT_EQ (processor.getActiveInputChannels(), mainChannels + keyChannels) << what;

        const auto rendered = session.host.renderAll (numSamples, maxFrames);
        Reference reference (mainChannels, keyChannels, true);
        EXPECT_TRUE (identical (rendered, reference.process (session.main, session.sideChain, 0, numSamples, maxFrames))) << what;
        return rendered;
    };

    for (const auto mainChannels : { 1, 2 })
    {
        const auto monoKey = renderAndCompare (mainChannels, 1, left);
        EXPECT_FALSE (identical (monoKey, renderAndCompare (mainChannels, 1, silent))) << mainChannels << " in: the mono key keys";

        const auto onLeft = renderAndCompare (mainChannels, 2, left);
        const auto onRight = renderAndCompare (mainChannels, 2, right);
        const auto onBoth = renderAndCompare (mainChannels, 2, both);
        const auto unkeyed = renderAndCompare (mainChannels, 2, silent);

        EXPECT_FALSE (identical (onRight, unkeyed)) << mainChannels << " in: a key on the right channel alone keys";
        EXPECT_TRUE (identical (onLeft, onRight)) << mainChannels << " in: the key's channels count alike";
        EXPECT_FALSE (identical (onLeft, onBoth)) << mainChannels << " in: the detector takes the mean of the key's channels";
        EXPECT_TRUE (identical (onBoth, monoKey)) << mainChannels << " in: a stereo key of one signal keys as a mono key of it";
    }
}

TEST (AudioUnitBuses, ConnectedSideChainKeysTheCompressor)
{
    // A quiet main input under a loud side chain: connected, the side chain pulls the level down.
    Session keyed (2, 2, true);
    Session open (2, 2, false);
    const auto keyedRms = rmsOf (keyed.host.renderAll (8192, 512));
    const auto openRms = rmsOf (open.host.renderAll (8192, 512));
    EXPECT_LT (keyedRms, openRms * 0.7) << "the side chain's level must reach the compressor";
}

TEST (AudioUnitBuses, SideChainFollowsItsConnectionWithoutPreparingAgain)
{
    // Disconnected while running, the next block carries the 2 main slots; connected again, 4,
    // with no preparation in between: the whole session equals one processor that is never
    // prepared again and only has its flag switched.
    Session session (2, 2, true, 8 * 512);
    Reference reference (2, 2, true);
    auto& processor = session.host.processor();
    juce::AudioBuffer<float> block;

    const struct
    {
        bool connected;
        int activeChannels;
    } steps[] = { { true, 4 }, { false, 2 }, { false, 2 }, { true, 4 }, { true, 4 }, { false, 2 }, { true, 4 }, { true, 4 } };

    for (int b = 0; b < 8; ++b)
    {
        const auto& step = steps[b];

        if (step.connected != processor.isInputBusActive (1))
        {
            if (step.connected)
            {
                // The host picks the side chain up where the block is.
                auto rest = slice (session.sideChain, b * 512, session.sideChain.getNumSamples() - b * 512);
                ASSERT_EQ (session.host.feed (1, rest), noErr);
            }
            else
            {
                ASSERT_EQ (session.host.disconnect (1), noErr);
            }

            reference.setSideChainActive (step.connected);
        }

        EXPECT_EQ (processor.isInputBusActive (1), step.connected) << "block " << b;
        EXPECT_EQ (processor.getActiveInputChannels(), step.activeChannels) << "block " << b;
        EXPECT_EQ (processor.getBusInputChannels (1), 2) << "the side chain keeps its width";

        ASSERT_EQ (session.host.render (block, 512), noErr);
        EXPECT_TRUE (identical (block, reference.process (session.main, session.sideChain, b * 512, 512, 512))) << "block " << b;
    }
}

TEST (AudioUnitBuses, SideChainFromAnotherUnitsOutput)
{
    // A connection to another unit is a source like a render callback: the side chain is that
    // unit's output, pulled for every block.
    FakeAUHost sourceHost;
    const auto sourceSignal = testSignal (2, 4096, rate, 0.9f, 3);
    ASSERT_EQ (sourceHost.setFormat (kAudioUnitScope_Output, 0, 2, rate), noErr);
    ASSERT_EQ (sourceHost.setFormat (kAudioUnitScope_Input, 0, 2, rate), noErr);
    ASSERT_EQ (sourceHost.setMaxFrames (maxFrames), noErr);
    ASSERT_EQ (sourceHost.feed (0, sourceSignal), noErr);
    ASSERT_EQ (sourceHost.initialize(), noErr);

    // The same source unit rendered alone gives the side chain the reference sees.
    FakeAUHost twin;
    ASSERT_EQ (twin.setFormat (kAudioUnitScope_Output, 0, 2, rate), noErr);
    ASSERT_EQ (twin.setFormat (kAudioUnitScope_Input, 0, 2, rate), noErr);
    ASSERT_EQ (twin.setMaxFrames (maxFrames), noErr);
    ASSERT_EQ (twin.feed (0, sourceSignal), noErr);
    ASSERT_EQ (twin.initialize(), noErr);
    const auto sideChain = twin.renderAll (4096, 512);

    Session session (2, 2, false);
    ASSERT_EQ (session.host.connect (1, sourceHost.unit()), noErr);
    EXPECT_TRUE (session.host.processor().isInputBusActive (1));

    Reference reference (2, 2, true);
    EXPECT_TRUE (identical (session.host.renderAll (4096, 512), reference.process (session.main, sideChain, 0, 4096, 512)));
}

//==============================================================================
TEST (AudioUnitLifecycle, InitializeAcceptsOnlyMonoOrStereoThroughout)
{
    struct Case
    {
        UInt32 input, output, sideChain;
        OSStatus expected;
    };
    const Case cases[] = {
        { 2, 2, 2, noErr },
        { 1, 1, 2, noErr },
        { 2, 2, 1, noErr }, // the side chain's width takes no part
        { 1, 2, 2, kAudioUnitErr_FormatNotSupported },
        { 2, 1, 2, kAudioUnitErr_FormatNotSupported },
        { 4, 4, 2, kAudioUnitErr_FormatNotSupported },
        { 6, 2, 2, kAudioUnitErr_FormatNotSupported },
    };

    for (const auto& c : cases)
    {
        const auto what = ::testing::Message() << c.input << " in, " << c.output << " out, side chain " << c.sideChain;
        FakeAUHost host;
        ASSERT_EQ (host.setFormat (kAudioUnitScope_Input, 0, c.input), noErr) << what;
        ASSERT_EQ (host.setFormat (kAudioUnitScope_Output, 0, c.output), noErr) << what;
        ASSERT_EQ (host.setFormat (kAudioUnitScope_Input, 1, c.sideChain), noErr) << what;
        ASSERT_EQ (host.feed (0, testSignal ((int) c.input, 256, rate, 0.5f, 1)), noErr) << what;

        EXPECT_EQ (host.initialize(), c.expected) << what;

        if (c.expected != noErr)
        {
            // Nothing prepared: still not initialized, formats still writable, no render.
            juce::AudioBuffer<float> block;
            EXPECT_EQ (host.render (block, 64), kAudioUnitErr_Uninitialized) << what;
            EXPECT_EQ (host.setFormat (kAudioUnitScope_Output, 0, c.input), noErr) << what;
        }
    }
}

TEST (AudioUnitLifecycle, StreamFormatIsWritableOnlyWhileNotInitialized)
{
    FakeAUHost host;
    EXPECT_TRUE (host.au().StreamFormatWritable (kAudioUnitScope_Input, 0));
    ASSERT_EQ (host.setFormat (kAudioUnitScope_Output, 0, 2, 44100.0), noErr);
    ASSERT_EQ (host.setFormat (kAudioUnitScope_Input, 0, 2, 44100.0), noErr);
    ASSERT_EQ (host.initialize(), noErr);

    EXPECT_FALSE (host.au().StreamFormatWritable (kAudioUnitScope_Input, 0));

    for (const auto& [scope, element] : { std::pair<AudioUnitScope, AudioUnitElement> { kAudioUnitScope_Input, 0 }, { kAudioUnitScope_Input, 1 }, { kAudioUnitScope_Output, 0 } })
    {
        EXPECT_EQ (host.setFormat (scope, element, 1, 96000.0), kAudioUnitErr_PropertyNotWritable);
        EXPECT_EQ (host.format (scope, element).mChannelsPerFrame, 2u);
        EXPECT_EQ (host.format (scope, element).mSampleRate, 44100.0);
    }

    ASSERT_EQ (host.uninitialize(), noErr);
    EXPECT_TRUE (host.au().StreamFormatWritable (kAudioUnitScope_Input, 0));
    EXPECT_EQ (host.setFormat (kAudioUnitScope_Output, 0, 1, 96000.0), noErr);
    EXPECT_EQ (host.setFormat (kAudioUnitScope_Input, 0, 1, 96000.0), noErr);
    EXPECT_EQ (host.format (kAudioUnitScope_Output, 0).mChannelsPerFrame, 1u);

    // Initialized again in the new format.
    ASSERT_EQ (host.feed (0, testSignal (1, 1024, 96000.0, 0.5f, 1)), noErr);
    ASSERT_EQ (host.initialize(), noErr);
    EXPECT_EQ (host.processor().getSampleRate(), 96000.0);
    EXPECT_EQ (host.processor().getBusInputChannels (0), 1);
    juce::AudioBuffer<float> block;
    EXPECT_EQ (host.render (block, 256), noErr);
}

TEST (AudioUnitLifecycle, ElementsStartAsStereoFloatNonInterleaved)
{
    FakeAUHost host;

    for (const auto& [scope, element] : { std::pair<AudioUnitScope, AudioUnitElement> { kAudioUnitScope_Output, 0 }, { kAudioUnitScope_Input, 0 }, { kAudioUnitScope_Input, 1 } })
    {
        const auto f = host.format (scope, element);
        EXPECT_EQ (f.mFormatID, kAudioFormatLinearPCM);
        EXPECT_EQ (f.mFormatFlags, 0x29u);
        EXPECT_EQ (f.mBytesPerPacket, 4u);
        EXPECT_EQ (f.mFramesPerPacket, 1u);
        EXPECT_EQ (f.mBytesPerFrame, 4u);
        EXPECT_EQ (f.mChannelsPerFrame, 2u);
        EXPECT_EQ (f.mBitsPerChannel, 32u);
    }

    UInt32 frames = 0;
    EXPECT_EQ (host.getUInt32 (kAudioUnitProperty_MaximumFramesPerSlice, frames), noErr);
    EXPECT_EQ (frames, 1156u);
}

TEST (AudioUnitLifecycle, CleanupAndInitializeAgainRenderLikeAFreshUnit)
{
    Session session (2, 2, true);
    juce::AudioBuffer<float> block;
    ASSERT_EQ (session.host.render (block, 512), noErr);

    ASSERT_EQ (session.host.uninitialize(), noErr);
    EXPECT_EQ (session.host.render (block, 512), kAudioUnitErr_Uninitialized);
    ASSERT_EQ (session.host.feed (0, session.main), noErr);
    ASSERT_EQ (session.host.feed (1, session.sideChain), noErr);
    ASSERT_EQ (session.host.initialize(), noErr);

    // The models keep their state across a cleanup (as across a preparation), so the reference
    // is a processor prepared twice with a block in between.
    Reference reference (2, 2, true);
    reference.process (session.main, session.sideChain, 0, 512, 512);
    reference.processor->releaseResources();
    reference.processor->prepareToPlay (rate, maxFrames);

    EXPECT_TRUE (identical (session.host.renderAll (2048, 512), reference.process (session.main, session.sideChain, 0, 2048, 512)));
}

//==============================================================================
TEST (AudioUnitRender, MainInputWithoutSourceFailsWithNoConnection)
{
    FakeAUHost host;
    ASSERT_EQ (host.feed (1, testSignal (2, 512, rate, 0.5f, 2)), noErr);
    ASSERT_EQ (host.initialize(), noErr);

    juce::AudioBuffer<float> block;
    EXPECT_EQ (host.render (block, 256), kAudioUnitErr_NoConnection);
    EXPECT_EQ (host.pulls (1), 0) << "nothing is pulled";
    EXPECT_EQ (block.getMagnitude (0, 256), 0.0f) << "nothing is written";

    // An input element pulled without a source says so too.
    AudioUnitRenderActionFlags flags = 0;
    const AudioTimeStamp timeStamp {};
    EXPECT_EQ (host.au().GetInput (0)->PullInput (flags, timeStamp, 0, 256), kAudioUnitErr_NoConnection);
}

TEST (AudioUnitRender, SourceErrorIsReturnedBeforeProcessing)
{
    FakeAUHost host;
    const AURenderCallbackStruct failing { [] (void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32, AudioBufferList*) -> OSStatus
                                           { return -1234; },
                                           nullptr };
    ASSERT_EQ (host.feed (0, testSignal (2, 512, rate, 0.5f, 1)), noErr);
    ASSERT_EQ (AudioUnitSetProperty (host.unit(), kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 1, &failing, sizeof (failing)), noErr);
    ASSERT_EQ (host.initialize(), noErr);

    juce::AudioBuffer<float> block;
    EXPECT_EQ (host.render (block, 256), -1234);
    EXPECT_EQ (block.getMagnitude (0, 256), 0.0f);
}

/** A side-chain source for one block: it answers kAudioUnitErr_NoConnection, and first removes
    its element's source, puts a silent source in its place, or leaves itself attached. */
struct VanishingSource
{
    enum Action
    {
        removesItself,
        isReplaced,
        staysAttached
    };

    AudioUnit unit;
    Action action;
    int calls = 0;

    static OSStatus silence (void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames, AudioBufferList* data)
    {
        for (UInt32 b = 0; b < data->mNumberBuffers; ++b)
            std::fill_n (static_cast<float*> (data->mBuffers[b].mData), frames * data->mBuffers[b].mNumberChannels, 0.0f);

        return noErr;
    }

    static OSStatus supply (void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32 element, UInt32, AudioBufferList*)
    {
        auto& source = *static_cast<VanishingSource*> (refCon);
        ++source.calls;

        if (source.action != staysAttached)
        {
            const AURenderCallbackStruct next { source.action == isReplaced ? &silence : nullptr, nullptr };
            AudioUnitSetProperty (source.unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, element, &next, sizeof (next));
        }

        return kAudioUnitErr_NoConnection;
    }

    OSStatus attach (AudioUnitElement element)
    {
        const AURenderCallbackStruct callback { &supply, this };
        return AudioUnitSetProperty (unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, element, &callback, sizeof (callback));
    }
};

TEST (AudioUnitRender, SideChainSourceThatIsThereAndFailsFailsTheBlock)
{
    // A source that is still attached after answering "no connection" failed: the render returns
    // that status before any processing, whether the source is a callback or a connected unit
    // (one whose own main input has no source).
    Session session (2, 2, false);
    VanishingSource attached { session.host.unit(), VanishingSource::staysAttached };
    ASSERT_EQ (attached.attach (1), noErr);

    juce::AudioBuffer<float> block;
    EXPECT_EQ (session.host.render (block, 256), kAudioUnitErr_NoConnection);
    EXPECT_EQ (attached.calls, 1);
    EXPECT_EQ (block.getMagnitude (0, 256), 0.0f) << "nothing processed";
    EXPECT_TRUE (session.host.processor().isInputBusActive (1));

    FakeAUHost upstream;
    ASSERT_EQ (upstream.setMaxFrames (maxFrames), noErr);
    ASSERT_EQ (upstream.initialize(), noErr);
    ASSERT_EQ (session.host.connect (1, upstream.unit()), noErr);
    EXPECT_EQ (session.host.render (block, 256), kAudioUnitErr_NoConnection);
    EXPECT_EQ (block.getMagnitude (0, 256), 0.0f) << "nothing processed";
}

TEST (AudioUnitRender, SideChainWhoseSourceGoesAwayDuringTheBlockIsLeftOut)
{
    // The host removes or replaces the side chain's source while its pull is under way: the block
    // is processed without that side chain (slots of silence while the flag is still on), and
    // the next block follows the new source.
    for (const auto action : { VanishingSource::removesItself, VanishingSource::isReplaced })
    {
        const auto what = action == VanishingSource::removesItself ? "removed" : "replaced";
        Session session (2, 2, false);
        VanishingSource source { session.host.unit(), action };
        ASSERT_EQ (source.attach (1), noErr);

        const auto replaced = action == VanishingSource::isReplaced;
        Reference reference (2, 2, replaced);
        juce::AudioBuffer<float> silentKey (2, 1024);
        silentKey.clear();

        for (int b = 0; b < 2; ++b)
        {
            juce::AudioBuffer<float> block;
            EXPECT_EQ (session.host.render (block, 512), noErr) << what << ", block " << b;
            EXPECT_EQ (session.host.processor().isInputBusActive (1), replaced) << what;
            EXPECT_TRUE (identical (block, reference.process (session.main, silentKey, b * 512, 512, 512))) << what << ", block " << b;
        }

        EXPECT_EQ (source.calls, 1) << what;
    }
}

TEST (AudioUnitRender, InterleavedBuffersGiveTheSameSamplesAsNonInterleaved)
{
    // Interleaved main input, side chain or output pass through scratch channels and come back
    // in their places: the samples equal the non-interleaved render's.
    const auto main = testSignal (2, 3000, rate, 0.2f, 1);
    const auto sideChain = testSignal (2, 3000, rate, 0.9f, 2);

    const auto renderWith = [&] (bool mainInterleaved, bool sideChainInterleaved, bool outputInterleaved, bool hostBuffers)
    {
        FakeAUHost host;
        EXPECT_EQ (host.setFormat (kAudioUnitScope_Output, 0, 2, rate, outputInterleaved), noErr);
        EXPECT_EQ (host.setFormat (kAudioUnitScope_Input, 0, 2, rate, mainInterleaved), noErr);
        EXPECT_EQ (host.setFormat (kAudioUnitScope_Input, 1, 2, rate, sideChainInterleaved), noErr);
        EXPECT_EQ (host.setMaxFrames (maxFrames), noErr);
        EXPECT_EQ (host.feed (0, main, hostBuffers && ! mainInterleaved), noErr);
        EXPECT_EQ (host.feed (1, sideChain, hostBuffers && ! sideChainInterleaved), noErr);
        EXPECT_EQ (host.initialize(), noErr);
        return host.renderAll (3000, 500);
    };

    const auto plain = renderWith (false, false, false, false);

    for (int mask = 1; mask < 16; ++mask)
    {
        const bool mainInterleaved = (mask & 1) != 0, sideChainInterleaved = (mask & 2) != 0, outputInterleaved = (mask & 4) != 0, hostBuffers = (mask & 8) != 0;
        EXPECT_TRUE (identical (renderWith (mainInterleaved, sideChainInterleaved, outputInterleaved, hostBuffers), plain))
            << "main " << mainInterleaved << ", side chain " << sideChainInterleaved << ", output " << outputInterleaved << ", host's own input buffers " << hostBuffers;
    }
}

TEST (AudioUnitRender, AudioEqualsTheProcessorDrivenDirectly)
{
    // Settings through the host's parameter calls, odd block sizes, oversampling and the side
    // chain switched by its parameter: the unit's samples are the processor's, bit for bit.
    const int sizes[] = { 1, 17, 512, 300, 64, 511, 2, 512 };

    for (const auto factor : { 1, 4 })
    {
        Session session (2, 2, true, 8192);
        Reference reference (2, 2, true);
        session.host.processor().setOversamplingFactor (factor);
        reference.processor->setOversamplingFactor (factor);

        int position = 0;

        for (int b = 0; b < (int) std::size (sizes); ++b)
        {
            // Host values: Threshold step 3, Ratio step 4, Gain step 2, Mix 0.7, the side chain
            // switch off for a while.
            const float hostValues[][2] = { { 7, 3.0f }, { 6, 4.0f }, { 5, 2.0f }, { 0, 0.7f }, { 12, b >= 3 && b < 6 ? 0.0f : 1.0f } };

            for (const auto& [id, value] : hostValues)
            {
                ASSERT_EQ (session.host.setParameter ((AudioUnitParameterID) id, value), noErr);
                const auto steps = reference.processor->getParameters()[(int) id]->getNumSteps();
                const auto scale = steps == juce::AudioProcessor::getDefaultNumParameterSteps() ? 1.0f : (float) (steps - 1);
                reference.processor->setParameter ((int) id, value / scale);
            }

            juce::AudioBuffer<float> block;
            ASSERT_EQ (session.host.render (block, sizes[b]), noErr);
            EXPECT_TRUE (identical (block, reference.process (session.main, session.sideChain, position, sizes[b], sizes[b])))
                << "factor " << factor << ", block " << b << " of " << sizes[b];
            position += sizes[b];
        }
    }
}

//==============================================================================
TEST (AudioUnitBypass, PropertyWritesAndTheBypassedRender)
{
    Session session (2, 2, true);
    Reference reference (2, 2, true);
    UInt32 value = 7;

    EXPECT_EQ (session.host.getUInt32 (kAudioUnitProperty_BypassEffect, value), noErr);
    EXPECT_EQ (value, 0u);

    // Set twice: the second write changes nothing.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (session.host.setUInt32 (kAudioUnitProperty_BypassEffect, 1), noErr);
        EXPECT_EQ (session.host.getUInt32 (kAudioUnitProperty_BypassEffect, value), noErr);
        EXPECT_EQ (value, 1u);
        EXPECT_TRUE (session.host.au().ShouldBypassEffect());
    }

    // Bypassed, the processor's bypassed block runs.
    reference.bypassed = true;
    EXPECT_TRUE (identical (session.host.renderAll (1024, 512), reference.process (session.main, session.sideChain, 0, 1024, 512)));

    // Any non-zero value is on; turned off while initialized, the unit is reset and processes.
    EXPECT_EQ (session.host.setUInt32 (kAudioUnitProperty_BypassEffect, 0), noErr);
    EXPECT_FALSE (session.host.au().ShouldBypassEffect());
    reference.processor->reset();
    reference.bypassed = false;
    EXPECT_TRUE (identical (session.host.renderAll (1024, 512), reference.process (session.main, session.sideChain, 1024, 1024, 512)));

    EXPECT_EQ (session.host.setUInt32 (kAudioUnitProperty_BypassEffect, 0x100), noErr);
    EXPECT_TRUE (session.host.au().ShouldBypassEffect());

    // Fewer than 4 bytes.
    const UInt8 shortValue = 0;
    EXPECT_EQ (AudioUnitSetProperty (session.host.unit(), kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &shortValue, 1), kAudioUnitErr_InvalidPropertyValue);
    EXPECT_TRUE (session.host.au().ShouldBypassEffect());
}

TEST (AudioUnitBypass, BypassedRenderIsTheInputAsLateAsTheLatency)
{
    // With oversampling the unit reports 52 samples of latency, which the host compensates: the
    // bypassed render is the input that late, bit for bit (the input itself at the host rate).
    for (const auto factor : { 1, 2, 16 })
    {
        Session session (2, 2, false);
        session.host.processor().setOversamplingFactor (factor);
        const auto latency = session.host.processor().getLatencySamples();
        ASSERT_EQ (latency, factor == 1 ? 0 : 52);
        ASSERT_EQ (session.host.setUInt32 (kAudioUnitProperty_BypassEffect, 1), noErr);

        const auto output = session.host.renderAll (2048, 300);
        ASSERT_EQ (output.getNumChannels(), 2);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (c, i), i < latency ? 0.0f : session.main.getSample (c, i - latency))
                    << "factor " << factor << ", channel " << c << ", sample " << i;
    }
}

TEST (AudioUnitBypass, TurnedOffBeforeInitializeNeedsNoPreparation)
{
    FakeAUHost host;
    EXPECT_EQ (host.setUInt32 (kAudioUnitProperty_BypassEffect, 1), noErr);
    EXPECT_EQ (host.setUInt32 (kAudioUnitProperty_BypassEffect, 0), noErr);
    EXPECT_FALSE (host.au().ShouldBypassEffect());
    EXPECT_EQ (host.processor().getSampleRate(), 0.0) << "not prepared by the bypass";
}

//==============================================================================
TEST (AudioUnitProperties, OwnPropertiesSizesAndScopes)
{
    FakeAUHost host;

    struct Case
    {
        AudioUnitPropertyID id;
        UInt32 size;
        bool writable;
    };
    const Case cases[] = {
        { kAudioUnitProperty_BypassEffect, 4, true },
        { kAudioUnitProperty_OfflineRender, 4, true },
        { kAudioUnitProperty_ParameterStringFromValue, 24, false },
        { kAudioUnitProperty_ParameterValueFromString, 24, false },
        { kMusicDeviceProperty_InstrumentCount, 4, false },
        { JuceAU::processorObjectProperty, 16, false },
    };

    for (const auto& c : cases)
    {
        UInt32 size = 0;
        bool writable = ! c.writable;
        EXPECT_EQ (host.propertyInfo (c.id, kAudioUnitScope_Global, size, writable), noErr) << c.id;
        EXPECT_EQ (size, c.size) << c.id;
        EXPECT_EQ (writable, c.writable) << c.id;

        for (const auto scope : { kAudioUnitScope_Input, kAudioUnitScope_Output })
        {
            EXPECT_EQ (host.propertyInfo (c.id, scope, size, writable), kAudioUnitErr_InvalidProperty) << c.id;
            UInt32 value[4] {};
            EXPECT_EQ (AudioUnitGetProperty (host.unit(), c.id, scope, 0, value, nullptr), kAudioUnitErr_InvalidProperty) << c.id;
        }
    }

    // Properties the unit does not have; the editor view is not offered on this platform.
    for (const auto id : { 9999u, 31u })
    {
        UInt32 size = 0;
        bool writable = false;
        EXPECT_EQ (host.propertyInfo (id, kAudioUnitScope_Global, size, writable), kAudioUnitErr_InvalidProperty) << id;
        EXPECT_EQ (host.setUInt32 (id, 1), kAudioUnitErr_InvalidProperty) << id;
    }

    UInt32 count = 0;
    EXPECT_EQ (host.getUInt32 (kMusicDeviceProperty_InstrumentCount, count), noErr);
    EXPECT_EQ (count, 1u);
    EXPECT_EQ (host.setUInt32 (kMusicDeviceProperty_InstrumentCount, 2), kAudioUnitErr_InvalidProperty);

    void* pointers[2] {};
    EXPECT_EQ (AudioUnitGetProperty (host.unit(), JuceAU::processorObjectProperty, kAudioUnitScope_Global, 0, pointers, nullptr), noErr);
    EXPECT_EQ (pointers[0], static_cast<juce::AudioProcessor*> (host.au().getProcessor()));
    EXPECT_EQ (pointers[1], &host.au());
}

TEST (AudioUnitProperties, OfflineRenderSetsTheProcessorsNonRealtimeFlag)
{
    FakeAUHost host;
    UInt32 value = 9;

    for (const auto written : { 1u, 0u, 5u })
    {
        EXPECT_EQ (host.setUInt32 (kAudioUnitProperty_OfflineRender, written), noErr);
        EXPECT_EQ (host.processor().isNonRealtime(), written != 0);
        EXPECT_EQ (host.getUInt32 (kAudioUnitProperty_OfflineRender, value), noErr);
        EXPECT_EQ (value, written != 0 ? 1u : 0u);
    }
}

TEST (AudioUnitProperties, ChannelConfigurationsAndVersion)
{
    FakeAUHost host;
    UInt32 size = 0;
    bool writable = true;
    ASSERT_EQ (host.propertyInfo (kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, size, writable), noErr);
    ASSERT_EQ (size, 2 * sizeof (AUChannelInfo));
    EXPECT_FALSE (writable);

    AUChannelInfo configurations[2] {};
    ASSERT_EQ (AudioUnitGetProperty (host.unit(), kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, 0, configurations, &size), noErr);
    EXPECT_EQ (configurations[0].inChannels, 2);
    EXPECT_EQ (configurations[0].outChannels, 2);
    EXPECT_EQ (configurations[1].inChannels, 1);
    EXPECT_EQ (configurations[1].outChannels, 1);

    EXPECT_EQ (host.au().Version(), 0x10200);
}

//==============================================================================
TEST (AudioUnitFaults, MalformedRenderCallsFailWithoutWriting)
{
    // A host's mistakes end in an error status, never in a write outside the buffers.
    Session session (2, 2, true);
    AudioUnitRenderActionFlags flags = 0;
    AudioTimeStamp timeStamp {};

    EXPECT_EQ (AudioUnitRender (session.host.unit(), &flags, &timeStamp, 0, 256, nullptr), kAudio_ParamError) << "no buffer list";

    std::vector<float> samples (2 * 256, 0.0f);
    std::vector<unsigned char> storage (sizeof (AudioBufferList) + sizeof (AudioBuffer), 0);
    auto* list = reinterpret_cast<AudioBufferList*> (storage.data());

    // One buffer where the stereo non-interleaved format needs two.
    list->mNumberBuffers = 1;
    list->mBuffers[0] = { 1, 256 * 4, samples.data() };
    EXPECT_EQ (AudioUnitRender (session.host.unit(), &flags, &timeStamp, 0, 256, list), kAudio_ParamError) << "too few buffers";

    // Two buffers, one too short for the frames asked.
    list->mNumberBuffers = 2;
    list->mBuffers[0] = { 1, 256 * 4, samples.data() };
    list->mBuffers[1] = { 1, 100 * 4, samples.data() + 256 };
    EXPECT_EQ (AudioUnitRender (session.host.unit(), &flags, &timeStamp, 0, 256, list), kAudio_ParamError) << "buffer too short";

    // An interleaved buffer where the format is non-interleaved.
    list->mNumberBuffers = 2;
    list->mBuffers[0] = { 2, 256 * 8, samples.data() };
    list->mBuffers[1] = { 1, 256 * 4, samples.data() + 256 };
    EXPECT_EQ (AudioUnitRender (session.host.unit(), &flags, &timeStamp, 0, 256, list), kAudio_ParamError) << "channels per buffer";

    // More frames than the unit was initialized for, and an output element it does not have.
    list->mBuffers[0] = { 1, 256 * 4, samples.data() };
    EXPECT_EQ (AudioUnitRender (session.host.unit(), &flags, &timeStamp, 0, maxFrames + 1, list), kAudioUnitErr_TooManyFramesToProcess);
    EXPECT_EQ (AudioUnitRender (session.host.unit(), &flags, &timeStamp, 1, 256, list), kAudioUnitErr_InvalidElement);

    for (const auto sample : samples)
        ASSERT_EQ (sample, 0.0f) << "nothing written by a refused render";

    // Buffers without data get the unit's own, which the host then reads.
    list->mBuffers[0] = { 1, 0, nullptr };
    list->mBuffers[1] = { 1, 0, nullptr };
    EXPECT_EQ (AudioUnitRender (session.host.unit(), &flags, &timeStamp, 0, 256, list), noErr);
    EXPECT_NE (list->mBuffers[0].mData, nullptr);
    EXPECT_GT (juce::FloatVectorOperations::findMaximum (static_cast<const float*> (list->mBuffers[0].mData), 256), 0.0f);
}

TEST (AudioUnitFaults, SourceThatBreaksItsBufferListIsRefused)
{
    Session session (2, 2, false);
    const AURenderCallbackStruct breaking { [] (void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32, AudioBufferList* data) -> OSStatus
                                            {
                                                data->mBuffers[1].mData = nullptr;
                                                return noErr;
                                            },
                                            nullptr };
    ASSERT_EQ (AudioUnitSetProperty (session.host.unit(), kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 1, &breaking, sizeof (breaking)), noErr);

    juce::AudioBuffer<float> block;
    EXPECT_EQ (session.host.render (block, 256), kAudio_ParamError);

    const AURenderCallbackStruct widening { [] (void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32, AudioBufferList* data) -> OSStatus
                                            {
                                                data->mBuffers[0].mNumberChannels = 8;
                                                return noErr;
                                            },
                                            nullptr };
    ASSERT_EQ (AudioUnitSetProperty (session.host.unit(), kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 1, &widening, sizeof (widening)), noErr);
    EXPECT_EQ (session.host.render (block, 256), kAudio_ParamError);
}

TEST (AudioUnitFaults, WideSideChainFitsTheBlockStorage)
{
    // An eight-channel side chain (interleaved or not): the preparation sizes the channel list and
    // scratch space for every channel; the processor keys from the channels it was built for.
    for (const auto interleaved : { false, true })
    {
        FakeAUHost host;
        ASSERT_EQ (host.setFormat (kAudioUnitScope_Input, 1, 8, 44100.0, interleaved), noErr);
        ASSERT_EQ (host.setMaxFrames (maxFrames), noErr);
        ASSERT_EQ (host.feed (0, testSignal (2, 2048, 44100.0, 0.1f, 1)), noErr);
        ASSERT_EQ (host.feed (1, testSignal (8, 2048, 44100.0, 0.9f, 2)), noErr);
        ASSERT_EQ (host.initialize(), noErr);
        EXPECT_EQ (host.processor().getActiveInputChannels(), 10);

        const auto rendered = host.renderAll (2048, maxFrames);
        EXPECT_GT (rendered.getMagnitude (0, 2048), 0.0f);
    }
}

TEST (AudioUnitFaults, RenderBeforeInitializeIsRefused)
{
    FakeAUHost host;
    ASSERT_EQ (host.feed (0, testSignal (2, 256, rate, 0.5f, 1)), noErr);
    juce::AudioBuffer<float> block;
    EXPECT_EQ (host.render (block, 256), kAudioUnitErr_Uninitialized);

    // A reset prepares the processor but does not initialize the unit.
    EXPECT_EQ (host.reset(), noErr);
    EXPECT_EQ (host.render (block, 256), kAudioUnitErr_Uninitialized);
}

//==============================================================================
TEST (AudioUnitEntryPoints, FactoryAndLegacyEntryOpenTheUnit)
{
    // The factory's record: open, close and lookup, a null entry.
    auto* plugIn = OrvaneK77RAUFactory (nullptr);
    ASSERT_NE (plugIn, nullptr);
    EXPECT_NE (plugIn->Open, nullptr);
    EXPECT_NE (plugIn->Close, nullptr);
    EXPECT_NE (plugIn->Lookup (kAudioUnitRenderSelect), nullptr);
    EXPECT_EQ (plugIn->Lookup (0x7f), nullptr);
    EXPECT_EQ (plugIn->reserved, nullptr);
    EXPECT_EQ (plugIn->Close (plugIn), noErr) << "a record closed before it was opened";

    // The legacy entry: open for an instance, then calls through the instance, then close.
    ComponentInstanceRecord instance;
    const auto call = [] (SInt16 what, long argument)
    {
        ComponentParameters params { 0, sizeof (long), what, { argument } };
        return OrvaneK77RAUEntry (&params, nullptr);
    };

    EXPECT_EQ (call (kComponentVersionSelect, 0), 0x10200);
    EXPECT_EQ (call (kComponentCanDoSelect, kAudioUnitInitializeSelect), 1);
    EXPECT_EQ (call (kComponentCanDoSelect, 0x7f), 0);
    EXPECT_EQ (call (0x55, 0), badComponentSelector);

    ASSERT_EQ (call (kComponentOpenSelect, (long) &instance), noErr);
    ASSERT_NE (instance.plugIn, nullptr);
    EXPECT_EQ (AudioUnitInitialize (&instance), noErr);

    UInt32 bypass = 1;
    UInt32 size = sizeof (bypass);
    EXPECT_EQ (AudioUnitGetProperty (&instance, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &bypass, &size), noErr);
    EXPECT_EQ (bypass, 0u);

    EXPECT_EQ (AudioUnitUninitialize (&instance), noErr);
    EXPECT_EQ (call (kComponentCloseSelect, (long) &instance), noErr);
    EXPECT_EQ (instance.plugIn, nullptr);
}

TEST (AudioUnitFaults, AHugeMaximumFramesPerSliceKeepsTheUnitSmallAndItsAudioTheSame)
{
    // What the unit holds once initialized beyond the elements' own buffers (which the base
    // classes size by the maximum frames themselves), and its audio for renders of 512 and 4096
    // frames, after the host announced `announced` frames per render.
    const auto main = testSignal (2, 5120, rate, 0.2f, 1);
    const auto sideChain = testSignal (2, 5120, rate, 0.9f, 2);

    const auto run = [&] (UInt32 announced, size_t& heldBytes)
    {
        FakeAUHost host;
        EXPECT_EQ (host.setFormat (kAudioUnitScope_Output, 0, 2, rate), noErr);
        EXPECT_EQ (host.setFormat (kAudioUnitScope_Input, 0, 2, rate), noErr);
        EXPECT_EQ (host.setFormat (kAudioUnitScope_Input, 1, 2, rate), noErr);
        EXPECT_EQ (host.feed (0, main), noErr);
        EXPECT_EQ (host.feed (1, sideChain), noErr);
        EXPECT_EQ (host.setMaxFrames (announced), noErr);

        const auto before = heapBytesInUse();
        EXPECT_EQ (host.initialize(), noErr);
        const auto elementBuffers = (size_t) 3 * 2 * announced * sizeof (float);
        heldBytes = heapBytesInUse() - before - elementBuffers;

        EXPECT_LE (host.processor().getBlockSize(), 8192);

        juce::AudioBuffer<float> audio (2, 5120), block;
        int position = 0;

        for (const auto frames : { 512, 512, 4096 })
        {
            EXPECT_EQ (host.render (block, frames), noErr);

            for (int c = 0; c < 2; ++c)
                audio.copyFrom (c, position, block, c, 0, frames);

            position += frames;
        }

        return audio;
    };

    size_t ordinaryBytes = 0, hugeBytes = 0;
    const auto ordinary = run (4096, ordinaryBytes);
    const auto huge = run (1u << 21, hugeBytes);

    EXPECT_TRUE (identical (huge, ordinary));
    testing::Test::RecordProperty ("heldBytesAnnounced4096", std::to_string (ordinaryBytes));
    testing::Test::RecordProperty ("heldBytesAnnounced2097152", std::to_string (hugeBytes));

    // Prepared for the bounded 8192 frames instead of 4096: well under a megabyte more, never the
    // tens of megabytes two million frames would take.
    EXPECT_LT (hugeBytes, ordinaryBytes + ((size_t) 4 << 20)) << "held " << hugeBytes << " bytes against " << ordinaryBytes;
}

TEST (AudioUnitRender, RenderLongerThanTheBoundRunsInSlicesAtTheRightPlaces)
{
    // 20000 frames in one render, through interleaved and non-interleaved buffers: the samples of
    // renders of at most 8192 frames sent one after another.
    const auto main = testSignal (2, 20000, rate, 0.2f, 1);
    const auto sideChain = testSignal (2, 20000, rate, 0.9f, 2);

    const auto renderWith = [&] (UInt32 announced, int blockSize, bool interleaved)
    {
        FakeAUHost host;
        EXPECT_EQ (host.setFormat (kAudioUnitScope_Output, 0, 2, rate, interleaved), noErr);
        EXPECT_EQ (host.setFormat (kAudioUnitScope_Input, 0, 2, rate, interleaved), noErr);
        EXPECT_EQ (host.setFormat (kAudioUnitScope_Input, 1, 2, rate, interleaved), noErr);
        EXPECT_EQ (host.setMaxFrames (announced), noErr);
        EXPECT_EQ (host.feed (0, main), noErr);
        EXPECT_EQ (host.feed (1, sideChain), noErr);
        EXPECT_EQ (host.initialize(), noErr);
        return host.renderAll (20000, blockSize);
    };

    const auto pieces = renderWith (8192, 8192, false);
    EXPECT_GT (rmsOf (pieces), 0.01);

    for (const auto interleaved : { false, true })
        EXPECT_TRUE (identical (renderWith (20000, 20000, interleaved), pieces)) << (interleaved ? "interleaved" : "non-interleaved");
}

TEST (AudioUnitFaults, SourceThatThrowsFailsTheRenderWithoutAnException)
{
    Session session (2, 2, false);
    const AURenderCallback throwing = [] (void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32, AudioBufferList*) -> OSStatus
    { throw std::runtime_error ("the source failed"); };

    AURenderCallbackStruct callback { throwing, nullptr };
    ASSERT_EQ (AudioUnitSetProperty (session.host.unit(), kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &callback, sizeof (callback)), noErr);

    juce::AudioBuffer<float> block;
    OSStatus status = noErr;
    EXPECT_NO_THROW (status = session.host.render (block, 256));
    EXPECT_NE (status, noErr);
}
