// The built VST 2 plug-in as a VST 2 host sees it, driven by a raw host of our own (RawVst2Host.h):
// the effect record, the identity queries, the pins and speaker arrangements, the host's bypass,
// latency announcements, first blocks, odd sample rates, the side-chain pins, aliased buffers,
// block sizes announced around resumes and suspends, blocks while suspended, the state chunk, null
// input pins and null pointers in calls, the refused double precision, a huge announced block size
// and a host whose callback throws.

#include "../HeapBytesInUse.h"
#include "RawVst2Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

using namespace RawVst2;

namespace
{
constexpr int blockSize = 512;
constexpr int drumsCrush = 3; // a factory program with the compressor and the limiter on
constexpr int extSidechainParameter = 12;
constexpr int flagsOfThePlugin = 49; // editor, replacing, programs as chunks

// The opcodes of the VST 2 interface that FST leaves unnamed, written out as the host sends them.
constexpr int setBypassOpcode = 44;
constexpr int ioChangedOpcode = 13;
constexpr int updateDisplayOpcode = 42;
constexpr int pinIsActive = 1, pinIsStereo = 2, pinUseSpeaker = 4;

/** A loud drum-like burst every 4096 samples on top of a quieter tone. */
float drumSample (int i, int channel)
{
    const auto envelope = 0.1f + 0.8f * std::exp (-(float) (i % 4096) / 600.0f);
    return envelope * std::sin (0.031f * (float) i + 0.4f * (float) channel);
}

/** Renders `numBlocks` blocks of the drum signal through the main pins, the side-chain pins
    carrying `sideChain` times the same signal; returns the outputs, channel after channel. */
std::vector<std::vector<float>> render (Instance& instance, int numBlocks, float sideChain = 0.0f, int numSamples = blockSize)
{
    std::vector<std::vector<float>> result (2);
    Buffers inputs (4, numSamples), outputs (2, numSamples);

    for (int block = 0; block < numBlocks; ++block)
    {
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < numSamples; ++i)
                inputs.samples[(size_t) c][(size_t) i] = (c < 2 ? 1.0f : sideChain) * drumSample (block * numSamples + i, c % 2);

        instance.process (inputs.pointers.data(), outputs.pointers.data(), numSamples);

        for (size_t c = 0; c < 2; ++c)
            result[c].insert (result[c].end(), outputs.samples[c].begin(), outputs.samples[c].end());
    }

    return result;
}

double rms (const std::vector<float>& samples)
{
    double sum = 0.0;

    for (const auto s : samples)
        sum += (double) s * s;

    return std::sqrt (sum / (double) std::max<size_t> (1, samples.size()));
}

std::string text (Instance& instance, int opcode, int index = 0)
{
    char buffer[256];
    std::memset (buffer, 0x7f, sizeof (buffer));
    instance.dispatch (opcode, index, 0, buffer);
    return std::string (buffer, strnlen (buffer, sizeof (buffer)));
}

struct PinExpectation
{
    bool input;
    int pin;
    bool answered;
    const char* label;
    int flags;
    int arrangementType;
};

void expectPins (Instance& instance, std::initializer_list<PinExpectation> expectations)
{
    for (const auto& expected : expectations)
    {
        SCOPED_TRACE ((expected.input ? "input pin " : "output pin ") + std::to_string (expected.pin));
        VstPinProperties properties {};
        const auto answer = instance.dispatch (expected.input ? effGetInputProperties : effGetOutputProperties, expected.pin, 0, &properties);
        EXPECT_EQ (answer != 0, expected.answered);

        if (! expected.answered || answer == 0)
            continue;

        EXPECT_STREQ (properties.label, expected.label);
        EXPECT_STREQ (properties.shortLabel, expected.label);
        EXPECT_EQ (properties.flags, expected.flags);
        EXPECT_EQ (properties.arrangementType, expected.arrangementType);
    }
}

bool setArrangement (Instance& instance, SpeakerArrangement input, SpeakerArrangement output)
{
    return instance.dispatch (effSetSpeakerArrangement, 0, (t_fstPtrInt) &input, &output) != 0;
}

struct Vst2RawHost : testing::Test
{
    void SetUp() override
    {
        HostCallback::get().clear();
        HostCallback::get().processLevel = 2;
        HostCallback::get().throwingOpcode = -1;
    }

    void TearDown() override { HostCallback::get().throwingOpcode = -1; }

    /** Every call reached the host with the record the host knows (or none, before it exists)
        and with an opcode of the VST 2 interface. */
    static void expectOnlyRealHostCalls (const AEffect* effect)
    {
        for (const auto& call : HostCallback::get().calls())
        {
            EXPECT_TRUE (call.effect == nullptr || call.effect == effect) << "opcode " << call.opcode;
            EXPECT_LT (call.opcode, 100) << "a made-up opcode reached the host";
        }
    }
};
} // namespace

//==============================================================================
TEST_F (Vst2RawHost, EffectRecordAndIdentity)
{
    Instance instance (false);
    auto* effect = instance.effect;

    EXPECT_EQ (effect->magic, kEffectMagic);
    EXPECT_EQ (effect->numInputs, 4) << "main and side-chain pins";
    EXPECT_EQ (effect->numOutputs, 2);
    EXPECT_EQ (effect->flags, flagsOfThePlugin) << "no 'no sound in stop': the noise floor sounds in silence";
    EXPECT_EQ (effect->uniqueID, CCONST ('O', 'k', '7', 'r'));
    EXPECT_EQ (effect->version, 120);
    EXPECT_EQ (effect->numParams, 13);
    EXPECT_EQ (effect->numPrograms, 13);
    EXPECT_EQ (effect->initialDelay, 0);
    EXPECT_NE (effect->processReplacing, nullptr);
    EXPECT_EQ (effect->processDoubleReplacing, nullptr) << "double precision is neither announced nor offered";

    // Once opened, the editor flag follows whether the processor has an editor.
    instance.dispatch (effOpen);
    EXPECT_EQ (effect->flags & ~(t_fstPtrInt) effFlagsHasEditor, flagsOfThePlugin & ~effFlagsHasEditor);

    EXPECT_EQ (text (instance, effGetEffectName), "Orvane K77R");
    EXPECT_EQ (text (instance, effGetProductString), "Orvane K77R");
    EXPECT_EQ (text (instance, effGetVendorString), "Corvessa");
    EXPECT_EQ (instance.dispatch (effGetVendorVersion), 120);
    EXPECT_EQ (instance.dispatch (effGetPlugCategory), 1) << "effect";
    EXPECT_EQ (instance.dispatch (effCanDo, 0, 0, const_cast<char*> ("bypass")), 1);
    EXPECT_EQ (text (instance, effGetParamDisplay, extSidechainParameter), "Off") << "the side-chain switch starts off";

    // The side-chain pins always count as connected: no factory program turns the switch on.
    for (int program = 0; program < effect->numPrograms; ++program)
    {
        instance.dispatch (effSetProgram, 0, program);
        EXPECT_EQ (text (instance, effGetParamDisplay, extSidechainParameter), "Off") << "program " << program;
    }

    // The VST 3 component's class ID, for a host replacing this plug-in by its VST 3 version:
    // "VST", the plug-in code, then the name's first nine characters with capitals lowered.
    const std::array<unsigned char, 16> classId { 'V', 'S', 'T', 'O', 'k', '7', 'r', 'o', 'r', 'v', 'a', 'n', 'e', ' ', 'k', '7' };

    for (const auto* selector : { "stCA", "stCa" })
    {
        std::array<unsigned char, 16> answer {};
        const auto result = instance.dispatch (effVendorSpecific,
                                               CCONST (selector[0], selector[1], selector[2], selector[3]),
                                               CCONST ('F', 'U', 'I', 'D'),
                                               answer.data());
        EXPECT_EQ (result, 1) << selector;
        EXPECT_EQ (answer, classId) << selector;
    }

    const auto calls = HostCallback::get().calls();
    ASSERT_FALSE (calls.empty());
    EXPECT_EQ (calls.front().opcode, audioMasterVersion) << "the entry asks the host for its version first";
    expectOnlyRealHostCalls (effect);
}

TEST_F (Vst2RawHost, StereoPinsAreTwoNamedStereoPairs)
{
    Instance instance;

    // Main pins first, then the side chain's, each named after its channel within its bus.
    expectPins (instance,
                { { true, 0, true, "1", pinIsActive | pinIsStereo, 0 },
                  { true, 1, true, "2", pinIsActive | pinIsStereo, 0 },
                  { true, 2, true, "1", pinIsActive | pinIsStereo, 0 },
                  { true, 3, true, "2", pinIsActive | pinIsStereo, 0 },
                  { true, 4, false, "", 0, 0 },
                  { true, -1, false, "", 0, 0 },
                  { false, 0, true, "1", pinIsActive | pinIsStereo, 0 },
                  { false, 1, true, "2", pinIsActive | pinIsStereo, 0 },
                  { false, 2, false, "", 0, 0 },
                  { false, -1, false, "", 0, 0 } });

    EXPECT_EQ (instance.dispatch (effGetInputProperties, 0, 0, nullptr), 0) << "no properties to fill";
}

TEST_F (Vst2RawHost, MonoArrangementLeavesTwoMonoBusesOnTheFirstPins)
{
    Instance instance;

    ASSERT_TRUE (setArrangement (instance, SpeakerArrangement::of (kSpeakerArrMono, 1), SpeakerArrangement::of (kSpeakerArrMono, 1)));

    EXPECT_EQ (instance.effect->numInputs, 4) << "the pins announced never change";
    EXPECT_EQ (instance.effect->numOutputs, 2);

    expectPins (instance,
                { { true, 0, true, "1", pinUseSpeaker, kSpeakerArrMono },
                  { true, 1, true, "1", pinUseSpeaker, kSpeakerArrMono }, // the side chain's only channel
                  { true, 2, false, "", 0, 0 },
                  { false, 0, true, "1", pinUseSpeaker, kSpeakerArrMono },
                  { false, 1, true, "2", pinUseSpeaker, kSpeakerArrMono },
                  { false, 2, false, "", 0, 0 } });

    // The processor runs mono: pin 0 is processed, and pin 1 keys the compressor once the
    // external side chain is on.
    instance.dispatch (effSetProgram, 0, drumsCrush);
    instance.resume (48000.0f, blockSize);
    instance.setParameter (extSidechainParameter, 1.0f);

    Buffers inputs (4, blockSize), outputs (2, blockSize);
    double keyedLevel = 0.0, unkeyedLevel = 0.0;

    for (const auto sideChain : { 0.0f, 1.0f })
    {
        double sum = 0.0;

        for (int block = 0; block < 16; ++block)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                inputs.samples[0][(size_t) i] = drumSample (block * blockSize + i, 0);
                inputs.samples[1][(size_t) i] = sideChain * drumSample (block * blockSize + i, 0);
            }

            instance.process (inputs.pointers.data(), outputs.pointers.data(), blockSize);
            sum += rms (outputs.samples[0]);
        }

        (sideChain > 0.0f ? keyedLevel : unkeyedLevel) = sum;
    }

    EXPECT_LT (keyedLevel, 0.8 * unkeyedLevel) << "the side-chain pin of the mono layout keys the compressor";

    // Back to stereo: the arrangement type now follows the host's.
    ASSERT_TRUE (setArrangement (instance, SpeakerArrangement::of (kSpeakerArrStereo, 2), SpeakerArrangement::of (kSpeakerArrStereo, 2)));
    expectPins (instance,
                { { true, 3, true, "2", pinUseSpeaker, kSpeakerArrStereo },
                  { true, 4, false, "", 0, 0 } });
}

TEST_F (Vst2RawHost, RefusedArrangementsChangeNoPin)
{
    Instance instance;

    struct Case
    {
        int inType, inChannels, outType, outChannels;
    };

    // Stereo in with mono out, mono in with stereo out, 5.1 (type 15), and any type with the
    // channels of no configuration.
    for (const auto& c : { Case { 1, 2, 0, 1 }, Case { 0, 1, 1, 2 }, Case { 15, 6, 15, 6 }, Case { 1, 3, 1, 3 }, Case { 1, 0, 1, 0 } })
        EXPECT_FALSE (setArrangement (instance, SpeakerArrangement::of (c.inType, c.inChannels), SpeakerArrangement::of (c.outType, c.outChannels)))
            << c.inChannels << " in, " << c.outChannels << " out";

    auto output = SpeakerArrangement::of (1, 2);
    EXPECT_EQ (instance.dispatch (effSetSpeakerArrangement, 0, 0, &output), 0) << "no input arrangement";

    expectPins (instance,
                { { true, 3, true, "2", pinIsActive | pinIsStereo, 0 },
                  { true, 4, false, "", 0, 0 },
                  { false, 1, true, "2", pinIsActive | pinIsStereo, 0 } });
}

TEST_F (Vst2RawHost, HostBypassReachesTheBypassedBlockAndBack)
{
    Instance instance;
    instance.resume (48000.0f, blockSize);

    Buffers inputs (4, blockSize), outputs (2, blockSize);

    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < blockSize; ++i)
            inputs.samples[(size_t) c][(size_t) i] = drumSample (i, c % 2);

    const auto outputIsInput = [&]
    {
        instance.process (inputs.pointers.data(), outputs.pointers.data(), blockSize);
        return outputs.samples[0] == inputs.samples[0] && outputs.samples[1] == inputs.samples[1];
    };

    EXPECT_FALSE (outputIsInput()) << "processed: the noise floor at least";

    // The host's bypass leaves the audio untouched from the very first block (the plug-in's own
    // bypass parameter would crossfade).
    EXPECT_EQ (instance.dispatch (setBypassOpcode, 0, 1), 1);
    EXPECT_TRUE (outputIsInput());
    EXPECT_TRUE (outputIsInput());

    EXPECT_EQ (instance.dispatch (setBypassOpcode, 0, 0), 1);
    EXPECT_FALSE (outputIsInput());
}

TEST_F (Vst2RawHost, BypassedAudioKeepsTheLatencyAnnounced)
{
    // With oversampling the plug-in announces 52 samples and the host delays every other track by
    // them: under the host's bypass and under the plug-in's own Bypass the audio comes out that
    // late too, bit for bit, over blocks of any length.
    constexpr int bypassParameter = 11;

    for (const auto factor : { 2, 16 })
    {
        for (const auto hostBypass : { true, false })
        {
            SCOPED_TRACE (std::string (hostBypass ? "the host's bypass" : "the plug-in's Bypass") + " at factor " + std::to_string (factor));
            Instance instance;
            instance.setChunk (withOversampling (instance.chunk(), factor));

            // Set before the resume, which completes the crossfade: fully bypassed at once.
            if (! hostBypass)
                instance.setParameter (bypassParameter, 1.0f);

            instance.resume (48000.0f, blockSize);
            ASSERT_EQ (instance.effect->initialDelay, 52);

            if (hostBypass)
            {
                ASSERT_EQ (instance.dispatch (setBypassOpcode, 0, 1), 1);
            }

            int position = 0;

            for (const auto n : { 512, 37, 1, 51, 100, 512, 300 })
            {
                Buffers inputs (4, n), outputs (2, n);

                for (int c = 0; c < 4; ++c)
                    for (int i = 0; i < n; ++i)
                        inputs.samples[(size_t) c][(size_t) i] = drumSample (position + i, c % 2);

                instance.process (inputs.pointers.data(), outputs.pointers.data(), n);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ (outputs.samples[(size_t) c][(size_t) i], position + i < 52 ? 0.0f : drumSample (position + i - 52, c))
                            << "channel " << c << ", sample " << position + i;

                position += n;
            }
        }
    }
}

TEST_F (Vst2RawHost, LatencyChangeIsAnnouncedToTheHost)
{
    Instance instance;
    instance.resume (48000.0f, blockSize);
    ASSERT_EQ (instance.effect->initialDelay, 0);

    // A state with 4 times oversampling: the chain becomes 52 samples late.
    const auto state = instance.chunk();
    const auto oversampled = withOversampling (state, 4);
    ASSERT_NE (oversampled, state);

    HostCallback::get().clear();
    instance.setChunk (oversampled);

    const auto* effect = instance.effect;
    EXPECT_TRUE (HostCallback::get().waitFor ([effect] (const HostCall& call)
                                              { return call.opcode == ioChangedOpcode && call.effect == effect && call.initialDelay == 52; }))
        << "I/O changed, with the new initial delay in the host's record";
    EXPECT_EQ (instance.effect->initialDelay, 52);
    EXPECT_TRUE (HostCallback::get().waitFor ([] (const HostCall& call)
                                              { return call.opcode == updateDisplayOpcode; }));
    expectOnlyRealHostCalls (effect);
}

TEST_F (Vst2RawHost, FirstBlockWithoutResumePreparesAtTheHostRate)
{
    Instance resumed, notResumed;

    for (auto* instance : { &resumed, &notResumed })
    {
        instance->dispatch (effSetProgram, 0, drumsCrush);
        instance->dispatch (effSetSampleRate, 0, 0, nullptr, 48000.0f);
        instance->dispatch (effSetBlockSize, 0, blockSize);
    }

    resumed.dispatch (effMainsChanged, 0, 1);
    HostCallback::get().clear();
    const auto withoutResume = render (notResumed, 8);
    const auto withResume = render (resumed, 8);

    EXPECT_EQ (withoutResume, withResume);

    std::vector<float> dry;

    for (int i = 0; i < 8 * blockSize; ++i)
        dry.push_back (drumSample (i, 0));

    EXPECT_LT (rms (withoutResume[0]), 0.9 * rms (dry)) << "compressed";

    const auto calls = HostCallback::get().calls();
    EXPECT_TRUE (std::any_of (calls.begin(), calls.end(), [&] (const HostCall& call)
                              { return call.effect == notResumed.effect && call.opcode == audioMasterGetCurrentProcessLevel; }))
        << "the first block asks whether it runs offline";
}

TEST_F (Vst2RawHost, HostRateOfZeroOrLessPreparesAt44100)
{
    const auto renderAt = [] (float rate)
    {
        Instance instance;
        instance.dispatch (effSetProgram, 0, drumsCrush);
        instance.resume (rate, blockSize);
        return render (instance, 12);
    };

    const auto at44100 = renderAt (44100.0f);

    for (const auto rate : { 0.0f, -48000.0f, std::nanf ("") })
    {
        const auto result = renderAt (rate);
        EXPECT_EQ (result, at44100) << "rate " << rate;
    }

    EXPECT_NE (renderAt (96000.0f), at44100) << "the rate matters to this signal";
}

TEST_F (Vst2RawHost, SilentSideChainPinsAreASilentSideChain)
{
    const auto levelWith = [] (bool externalSideChain, float sideChain)
    {
        Instance instance;
        instance.dispatch (effSetProgram, 0, drumsCrush);
        instance.resume (48000.0f, blockSize);
        instance.setParameter (extSidechainParameter, externalSideChain ? 1.0f : 0.0f);
        return rms (render (instance, 24, sideChain)[0]);
    };

    const auto internal = levelWith (false, 0.0f);
    const auto silentSideChain = levelWith (true, 0.0f);
    const auto loudSideChain = levelWith (true, 1.0f);

    // Keyed from silent pins, the compressor does not act: the drums pass louder than when the
    // compressor listens to them.
    EXPECT_GT (silentSideChain, 1.2 * internal);
    EXPECT_LT (loudSideChain, 0.8 * silentSideChain);
}

TEST_F (Vst2RawHost, AliasedBuffersGiveTheResultsOfSeparateOnes)
{
    constexpr int numBlocks = 6;

    Instance reference, inPlace, sharedOutput;

    for (auto* instance : { &reference, &inPlace, &sharedOutput })
    {
        instance->dispatch (effSetProgram, 0, drumsCrush);
        instance->resume (48000.0f, blockSize);
    }

    const auto expected = render (reference, numBlocks);

    // The host processes in place: each output pointer is its input pointer.
    std::vector<std::vector<float>> inPlaceResult (2);
    Buffers channels (4, blockSize);

    // Outputs 0 and 1 share one buffer: it ends up holding channel 1's result.
    std::vector<float> shared;
    Buffers sharedInputs (4, blockSize);
    std::vector<float> sharedBuffer (blockSize);
    std::array<float*, 2> sharedPointers { sharedBuffer.data(), sharedBuffer.data() };

    for (int block = 0; block < numBlocks; ++block)
    {
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < blockSize; ++i)
                channels.samples[(size_t) c][(size_t) i] = sharedInputs.samples[(size_t) c][(size_t) i] = (c < 2 ? 1.0f : 0.0f) * drumSample (block * blockSize + i, c % 2);

        inPlace.process (channels.pointers.data(), channels.pointers.data(), blockSize);
        sharedOutput.process (sharedInputs.pointers.data(), sharedPointers.data(), blockSize);

        for (size_t c = 0; c < 2; ++c)
            inPlaceResult[c].insert (inPlaceResult[c].end(), channels.samples[c].begin(), channels.samples[c].end());

        shared.insert (shared.end(), sharedBuffer.begin(), sharedBuffer.end());
    }

    EXPECT_EQ (inPlaceResult, expected);
    EXPECT_EQ (shared, expected[1]);
}

TEST_F (Vst2RawHost, AliasedOutputsOfABlockLongerThanAnnouncedStayInsideTheirBuffers)
{
    // The framework processes an aliased output in scratch room for twice the announced block
    // size: a longer block, or any block after an announced size of 0 or less, must not run past
    // it.
    constexpr int longBlock = 7 * 64 + 5;

    for (const auto announced : { 64, 0, -256 })
    {
        SCOPED_TRACE ("announced block size " + std::to_string (announced));
        Instance reference, aliased;

        for (auto* instance : { &reference, &aliased })
        {
            instance->dispatch (effSetProgram, 0, drumsCrush);
            instance->resume (48000.0f, announced);
        }

        const auto expected = render (reference, 3, 0.0f, longBlock);

        Buffers inputs (4, longBlock);
        std::vector<float> sharedBuffer (longBlock), shared;
        std::array<float*, 2> sharedPointers { sharedBuffer.data(), sharedBuffer.data() };

        for (int block = 0; block < 3; ++block)
        {
            for (int c = 0; c < 4; ++c)
                for (int i = 0; i < longBlock; ++i)
                    inputs.samples[(size_t) c][(size_t) i] = (c < 2 ? 1.0f : 0.0f) * drumSample (block * longBlock + i, c % 2);

            aliased.process (inputs.pointers.data(), sharedPointers.data(), longBlock);
            shared.insert (shared.end(), sharedBuffer.begin(), sharedBuffer.end());
        }

        EXPECT_EQ (shared, expected[1]);
    }
}

namespace
{
/** One call of a host's set-up and block sequence. */
struct HostStep
{
    enum Kind
    {
        announce, // effSetBlockSize with `value`
        resume,
        suspend,
        block // a block call of `value` samples
    };

    Kind kind;
    int value = 0;
};

/** Runs the steps on the instance, its outputs either both on one shared buffer or on separate
    ones; returns what output 1 held after each block, one block after another. */
std::vector<float> runSteps (Instance& instance, const std::vector<HostStep>& steps, bool sharedOutput)
{
    std::vector<float> result;
    int position = 0;

    for (const auto& step : steps)
    {
        switch (step.kind)
        {
            case HostStep::announce:
                instance.dispatch (effSetBlockSize, 0, step.value);
                break;
            case HostStep::resume:
                instance.dispatch (effMainsChanged, 0, 1);
                break;
            case HostStep::suspend:
                instance.dispatch (effMainsChanged, 0, 0);
                break;
            case HostStep::block:
            {
                Buffers inputs (4, step.value), outputs (2, step.value);

                for (int c = 0; c < 4; ++c)
                    for (int i = 0; i < step.value; ++i)
                        inputs.samples[(size_t) c][(size_t) i] = (c < 2 ? 1.0f : 0.0f) * drumSample (position + i, c % 2);

                if (sharedOutput)
                    outputs.pointers[0] = outputs.pointers[1];

                instance.process (inputs.pointers.data(), outputs.pointers.data(), step.value);
                result.insert (result.end(), outputs.samples[1].begin(), outputs.samples[1].end());
                position += step.value;
                break;
            }
        }
    }

    return result;
}
} // namespace

TEST_F (Vst2RawHost, BlockSizeChangesAroundResumeKeepAliasedOutputsInsideTheirBuffers)
{
    // The framework prepares with the size announced at its resume (or at a first block that
    // comes without one), and gives an aliased output scratch room for twice the size announced
    // at the block that first needs it, until the next resume. A host may announce another size
    // at any moment: whatever the order, a shared output must hold what separate outputs hold.
    using S = HostStep;

    struct Case
    {
        const char* name;
        std::vector<HostStep> steps;
    };

    const Case cases[] {
        { "grown while resumed", { { S::announce, 64 }, { S::resume }, { S::block, 64 }, { S::announce, 4096 }, { S::block, 4096 }, { S::block, 4096 } } },
        { "grown while resumed, before any block", { { S::announce, 64 }, { S::resume }, { S::announce, 4096 }, { S::block, 4096 }, { S::block, 100 } } },
        { "shrunk while resumed, then grown back", { { S::announce, 4096 }, { S::resume }, { S::announce, 64 }, { S::block, 64 }, { S::announce, 4096 }, { S::block, 4096 } } },
        { "grown while suspended, then resumed", { { S::announce, 64 }, { S::resume }, { S::block, 64 }, { S::suspend }, { S::announce, 4096 }, { S::resume }, { S::block, 4096 } } },
        { "resumed again after growing", { { S::announce, 64 }, { S::resume }, { S::block, 64 }, { S::announce, 4096 }, { S::resume }, { S::block, 4096 }, { S::announce, 8192 }, { S::block, 8192 } } },
        { "first block without a resume, then grown", { { S::announce, 64 }, { S::block, 64 }, { S::announce, 4096 }, { S::block, 4096 }, { S::block, 4096 } } },
        { "suspended before any block, grown, then a block", { { S::announce, 64 }, { S::resume }, { S::suspend }, { S::announce, 4096 }, { S::block, 4096 }, { S::announce, 8192 }, { S::block, 8192 } } },
        { "nothing announced, then grown", { { S::block, 64 }, { S::announce, 4096 }, { S::block, 4096 } } },
        { "a size of 0 or less announced while resumed", { { S::announce, 64 }, { S::resume }, { S::block, 64 }, { S::announce, 0 }, { S::announce, -4096 }, { S::block, 4096 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Instance reference, aliased;

        for (auto* instance : { &reference, &aliased })
        {
            instance->dispatch (effSetProgram, 0, drumsCrush);
            instance->dispatch (effSetSampleRate, 0, 0, nullptr, 48000.0f);
        }

        const auto expected = runSteps (reference, c.steps, false);
        const auto shared = runSteps (aliased, c.steps, true);
        ASSERT_EQ (shared.size(), expected.size());
        EXPECT_EQ (shared, expected);
        EXPECT_GT (rms (expected), 0.01) << "processed";
    }
}

TEST_F (Vst2RawHost, BlocksWhileSuspendedAreSilentUntilTheNextResume)
{
    // After a suspend the framework has released its channel lists and the processor its
    // resources: a host that still sends blocks gets silence, aliased outputs included.
    Instance instance;
    instance.resume (48000.0f, 64);
    runSteps (instance, { { HostStep::block, 64 } }, false);
    instance.dispatch (effMainsChanged, 0, 0);

    for (const auto sharedOutput : { false, true })
    {
        Buffers inputs (4, 4096), outputs (2, 4096);

        for (auto& channel : inputs.samples)
            std::fill (channel.begin(), channel.end(), 0.5f);

        for (auto& channel : outputs.samples)
            std::fill (channel.begin(), channel.end(), 1.0f);

        if (sharedOutput)
            outputs.pointers[0] = outputs.pointers[1];

        instance.process (inputs.pointers.data(), outputs.pointers.data(), 4096);
        EXPECT_EQ (outputs.samples[1], std::vector<float> (4096, 0.0f)) << "shared output " << sharedOutput;

        if (! sharedOutput)
        {
            EXPECT_EQ (outputs.samples[0], std::vector<float> (4096, 0.0f));
        }
    }

    instance.dispatch (effMainsChanged, 0, 1);
    EXPECT_GT (rms (runSteps (instance, { { HostStep::block, 512 } }, false)), 0.01) << "processing again";
}

TEST_F (Vst2RawHost, NegativeBlockLengthTouchesNothing)
{
    Instance instance;
    instance.resume (48000.0f, 64);
    Buffers inputs (4, 64), outputs (2, 64);

    for (auto& channel : outputs.samples)
        std::fill (channel.begin(), channel.end(), 1.0f);

    for (const auto numSamples : { -1, -4096, std::numeric_limits<int>::min() })
    {
        instance.process (inputs.pointers.data(), outputs.pointers.data(), numSamples);
        EXPECT_EQ (outputs.samples[0], std::vector<float> (64, 1.0f)) << numSamples;
        EXPECT_EQ (outputs.samples[1], std::vector<float> (64, 1.0f)) << numSamples;
    }
}

TEST_F (Vst2RawHost, ChunkSavesAndRestoresTheSettings)
{
    Instance original;
    original.setParameter (5, 0.8f);
    original.setParameter (7, 0.3f);
    const auto saved = original.chunk();
    ASSERT_GT (saved.size(), 8u);
    EXPECT_EQ (std::string (saved.begin(), saved.begin() + 4), "VC2!");

    const auto gain = original.getParameter (5);
    const auto threshold = original.getParameter (7);

    original.setParameter (5, 0.1f);
    original.setParameter (7, 0.9f);
    original.setChunk (saved);
    EXPECT_EQ (original.getParameter (5), gain);
    EXPECT_EQ (original.getParameter (7), threshold);

    Instance restored;
    restored.setChunk (saved);
    EXPECT_EQ (restored.getParameter (5), gain);
    EXPECT_EQ (restored.getParameter (7), threshold);
    EXPECT_EQ (restored.chunk(), saved);
}

TEST_F (Vst2RawHost, EntryGivesNoEffectToAHostWithoutAVersion)
{
    const auto entry = reinterpret_cast<EntryPoint> (dlsym (library(), "VSTPluginMain"));
    ASSERT_NE (entry, nullptr);

    const audioMasterCallback versionless = [] (AEffect*, int, int, t_fstPtrInt, void*, float) -> t_fstPtrInt
    { return 0; };
    EXPECT_EQ (entry (versionless), nullptr);
    EXPECT_EQ (entry (nullptr), nullptr);

    // The library exports its one entry point, ours.
    EXPECT_EQ (dlsym (library(), "main"), nullptr);
}

//==============================================================================
namespace
{
/** Block calls whose input pins are null where `nullPins` says, against the same calls with
    silent buffers on those pins. */
struct NullInputCase
{
    std::vector<int> nullPins;
    int numSamples;
    bool nullOutput; // output 0 null as well
};

std::string nameOf (const NullInputCase& c)
{
    std::string name = "null inputs";

    for (const auto pin : c.nullPins)
        name += " " + std::to_string (pin);

    return name + (c.nullOutput ? ", null output 0" : "") + ", " + std::to_string (c.numSamples) + " samples";
}
} // namespace

TEST_F (Vst2RawHost, NullInputPinsReadAsSilence)
{
    const std::vector<NullInputCase> cases {
        { { 0 }, 256, false },
        { { 0 }, 1000, false },
        { { 2, 3 }, 256, false },
        { { 2, 3 }, 1000, false },
        { { 0, 1, 2, 3 }, 1000, false },
        { { 1, 3 }, 256, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (nameOf (c));
        Instance reference, missing;

        for (auto* instance : { &reference, &missing })
        {
            instance->dispatch (effSetProgram, 0, drumsCrush);
            instance->resume (48000.0f, blockSize);
            instance->setParameter (extSidechainParameter, 1.0f);
        }

        Buffers inputs (4, c.numSamples), silentInputs (4, c.numSamples);
        Buffers expected (2, c.numSamples), outputs (2, c.numSamples);
        auto missingPointers = inputs.pointers;
        auto outputPointers = outputs.pointers;

        for (const auto pin : c.nullPins)
            missingPointers[(size_t) pin] = nullptr;

        if (c.nullOutput)
            outputPointers[0] = nullptr;

        for (int block = 0; block < 4; ++block)
        {
            for (int ch = 0; ch < 4; ++ch)
            {
                const auto isNull = std::find (c.nullPins.begin(), c.nullPins.end(), ch) != c.nullPins.end();

                for (int i = 0; i < c.numSamples; ++i)
                {
                    const auto sample = drumSample (block * c.numSamples + i, ch % 2);
                    inputs.samples[(size_t) ch][(size_t) i] = sample;
                    silentInputs.samples[(size_t) ch][(size_t) i] = isNull ? 0.0f : sample;
                }
            }

            reference.process (silentInputs.pointers.data(), expected.pointers.data(), c.numSamples);
            missing.process (missingPointers.data(), outputPointers.data(), c.numSamples);

            EXPECT_EQ (outputs.samples[1], expected.samples[1]) << "block " << block;

            if (! c.nullOutput)
            {
                EXPECT_EQ (outputs.samples[0], expected.samples[0]) << "block " << block;
            }
        }
    }
}

TEST_F (Vst2RawHost, CallsWithANullPointerAnswerZeroAndTouchNothing)
{
    Instance instance;
    instance.dispatch (effSetProgram, 0, drumsCrush);
    instance.setParameter (5, 0.7f);
    const auto savedBefore = instance.chunk();
    const auto programBefore = text (instance, effGetProgramName);
    ASSERT_GT (savedBefore.size(), 8u);

    VstPinProperties pinBefore {};
    ASSERT_EQ (instance.dispatch (effGetInputProperties, 0, 0, &pinBefore), 1);

    auto mono = SpeakerArrangement::of (kSpeakerArrMono, 1);

    struct NullCall
    {
        const char* name;
        int opcode;
        int index;
        t_fstPtrInt value;
    };

    const std::vector<NullCall> calls {
        { "effGetChunk", effGetChunk, 0, 0 },
        { "effGetChunk (program)", effGetChunk, 1, 0 },
        { "effSetChunk", effSetChunk, 0, 4096 },
        { "effCanDo", effCanDo, 0, 0 },
        { "effEditGetRect", effEditGetRect, 0, 0 },
        { "effEditOpen", effEditOpen, 0, 0 },
        { "effGetEffectName", effGetEffectName, 0, 0 },
        { "effGetProductString", effGetProductString, 0, 0 },
        { "effGetVendorString", effGetVendorString, 0, 0 },
        { "effGetParamName", effGetParamName, 5, 0 },
        { "effGetParamLabel", effGetParamLabel, 5, 0 },
        { "effGetParamDisplay", effGetParamDisplay, 5, 0 },
        { "effString2Parameter", effString2Parameter, 5, 0 },
        { "effGetProgramName", effGetProgramName, 0, 0 },
        { "effSetProgramName", effSetProgramName, 0, 0 },
        { "effGetProgramNameIndexed", effGetProgramNameIndexed, 1, 0 },
        { "effGetInputProperties", effGetInputProperties, 0, 0 },
        { "effGetOutputProperties", effGetOutputProperties, 0, 0 },
        { "effSetSpeakerArrangement (null output)", effSetSpeakerArrangement, 0, (t_fstPtrInt) &mono },
        { "effGetSpeakerArrangement", effGetSpeakerArrangement, 0, 0 },
        { "effProcessEvents", effProcessEvents, 0, 0 },
        { "effVendorSpecific (parameter text)", effVendorSpecific, effGetParamDisplay, 5 },
    };

    for (const auto& call : calls)
        EXPECT_EQ (instance.dispatch (call.opcode, call.index, call.value, nullptr), 0) << call.name;

    // The speaker arrangements' input pointer may be the null one too.
    EXPECT_EQ (instance.dispatch (effSetSpeakerArrangement, 0, 0, &mono), 0);

    EXPECT_EQ (instance.chunk(), savedBefore);
    EXPECT_EQ (text (instance, effGetProgramName), programBefore);

    VstPinProperties pinAfter {};
    ASSERT_EQ (instance.dispatch (effGetInputProperties, 0, 0, &pinAfter), 1);
    EXPECT_EQ (std::memcmp (&pinAfter, &pinBefore, sizeof (pinBefore)), 0) << "the arrangement changed";
}

TEST_F (Vst2RawHost, DoublePrecisionIsRefusedAndBlocksStayAsTheyWere)
{
    Instance reference, asked;

    for (auto* instance : { &reference, &asked })
        instance->dispatch (effSetProgram, 0, drumsCrush);

    // The record has no double block call: a host that asks for 64-bit samples hears no.
    EXPECT_EQ (asked.dispatch (effSetProcessPrecision, 0, kVstProcessPrecision64), 0);
    EXPECT_EQ (asked.dispatch (effSetProcessPrecision, 0, kVstProcessPrecision32), 1);
    EXPECT_EQ (asked.dispatch (effSetProcessPrecision, 0, kVstProcessPrecision64), 0);
    EXPECT_EQ (asked.effect->processDoubleReplacing, nullptr);

    for (auto* instance : { &reference, &asked })
        instance->resume (48000.0f, blockSize);

    EXPECT_EQ (render (asked, 6), render (reference, 6));
}

TEST_F (Vst2RawHost, AHugeAnnouncedBlockSizeKeepsTheInstanceSmallAndTheAudioTheSame)
{
    // The memory an instance holds once resumed, and its audio for blocks of 512 and 4096, after
    // the host announced `announced`.
    struct Outcome
    {
        size_t heldBytes;
        std::vector<float> audio;
    };

    const auto run = [] (t_fstPtrInt announced, int factor)
    {
        const auto before = heapBytesInUse();
        Instance instance;
        instance.dispatch (effSetProgram, 0, drumsCrush);
        instance.setChunk (withOversampling (instance.chunk(), factor));
        instance.dispatch (effSetSampleRate, 0, 0, nullptr, 48000.0f);
        instance.dispatch (effSetBlockSize, 0, announced);
        instance.dispatch (effMainsChanged, 0, 1);

        Outcome outcome { heapBytesInUse() - before, {} };
        auto first = render (instance, 2, 0.0f, 512)[1];
        auto second = render (instance, 1, 0.0f, 4096)[1];
        outcome.audio = first;
        outcome.audio.insert (outcome.audio.end(), second.begin(), second.end());
        return outcome;
    };

    for (const auto factor : { 1, 16 })
    {
        const auto ordinary = run (4096, factor);

        for (const t_fstPtrInt announced : { (t_fstPtrInt) 1 << 28, (t_fstPtrInt) std::numeric_limits<int>::max() })
        {
            SCOPED_TRACE ("factor " + std::to_string (factor) + ", announced " + std::to_string (announced));
            const auto huge = run (announced, factor);

            EXPECT_EQ (huge.audio, ordinary.audio);
            RecordProperty ("heldBytesFactor" + std::to_string (factor) + "Announced" + std::to_string (announced), std::to_string (huge.heldBytes));
            RecordProperty ("heldBytesFactor" + std::to_string (factor) + "Announced4096", std::to_string (ordinary.heldBytes));

            // Prepared for the bounded 8192 samples instead of 4096: some 100 kB more at 1x and
            // 4 MB at 16x, never the gigabytes the announcement asks for.
            EXPECT_LT (huge.heldBytes, ordinary.heldBytes + ((size_t) 8 << 20))
                << "held " << huge.heldBytes << " bytes against " << ordinary.heldBytes;
        }
    }
}

TEST_F (Vst2RawHost, NoExceptionLeavesTheEntryPoints)
{
    auto& host = HostCallback::get();
    const auto entry = reinterpret_cast<EntryPoint> (dlsym (library(), "VSTPluginMain"));
    ASSERT_NE (entry, nullptr);

    // A host whose version query throws gets no effect.
    host.throwingOpcode = audioMasterVersion;
    AEffect* effect = nullptr;
    EXPECT_NO_THROW (effect = entry (&HostCallback::callback));
    EXPECT_EQ (effect, nullptr);
    host.throwingOpcode = -1;

    // A resume whose process-level query throws fails; the effect stays suspended.
    {
        Instance instance;
        instance.dispatch (effSetSampleRate, 0, 0, nullptr, 48000.0f);
        instance.dispatch (effSetBlockSize, 0, blockSize);
        host.throwingOpcode = audioMasterGetCurrentProcessLevel;
        t_fstPtrInt answer = 1;
        EXPECT_NO_THROW (answer = instance.dispatch (effMainsChanged, 0, 1));
        EXPECT_EQ (answer, 0);
        host.throwingOpcode = -1;

        // The first block finds the effect suspended and resumes it, as after no resume at all.
        EXPECT_GT (rms (render (instance, 4)[0]), 0.01) << "processing after the failed resume";

        instance.dispatch (effMainsChanged, 0, 0);
        instance.dispatch (effMainsChanged, 0, 1);
        EXPECT_GT (rms (render (instance, 4)[0]), 0.01) << "processing after a resume that succeeded";
    }

    // A block whose time query throws is silence, and the next blocks process again.
    {
        Instance instance;
        instance.resume (48000.0f, blockSize);
        render (instance, 2);

        Buffers inputs (4, blockSize), outputs (2, blockSize);

        for (auto& channel : inputs.samples)
            std::fill (channel.begin(), channel.end(), 0.5f);

        for (auto& channel : outputs.samples)
            std::fill (channel.begin(), channel.end(), 1.0f);

        host.throwingOpcode = audioMasterGetTime;
        EXPECT_NO_THROW (instance.process (inputs.pointers.data(), outputs.pointers.data(), blockSize));
        EXPECT_EQ (outputs.samples[0], std::vector<float> (blockSize, 0.0f));
        EXPECT_EQ (outputs.samples[1], std::vector<float> (blockSize, 0.0f));
        host.throwingOpcode = -1;

        EXPECT_GT (rms (render (instance, 4)[0]), 0.01) << "processing again";
    }
}
