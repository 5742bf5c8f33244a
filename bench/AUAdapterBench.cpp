// The Audio Unit block call as a host makes it: the unit opened through its factory, a stereo
// input fed by a render callback that points the unit at the host's samples, "Drums Crush" on the
// drum-like signal of ProcessorBench at 48 kHz in 512-sample blocks, at an oversampling factor,
// with the side-chain input open (renderCall) or fed a stereo key of the same signal
// (renderCallSideChain). The counted variants cover one pass of the signal, for
// tools/callgrind-au.sh, which compares the cost of the whole render call with that of the
// processor's processBlock inside it. The "avx2" argument chooses the build of the core's
// dispatched loops, as in ProcessorBench.

#include "AUEntryPoints.h"
#include "JuceAU.h"
#include "standin/AudioUnitAPI.h"

#include "BenchSignals.h"
#include "SimdBenchSupport.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr UInt32 blockSize = 512;
constexpr int inputBlocks = 64;
constexpr int drumsCrush = 3;

/** One input's samples; the render callback points the unit's buffers at the current block. */
struct Source
{
    std::vector<std::vector<float>> channels;
    size_t position = 0;

    static OSStatus supply (void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32, AudioBufferList* data)
    {
        auto& source = *static_cast<Source*> (refCon);

        for (UInt32 b = 0; b < data->mNumberBuffers && b < source.channels.size(); ++b)
            data->mBuffers[b].mData = source.channels[b].data() + source.position;

        return noErr;
    }
};

OSStatus setStereoFormat (AudioUnit unit, AudioUnitScope scope, AudioUnitElement element)
{
    AudioStreamBasicDescription f {};
    f.mSampleRate = rate;
    f.mFormatID = kAudioFormatLinearPCM;
    f.mFormatFlags = kAudioFormatFlagsNativeFloatPacked | kAudioFormatFlagIsNonInterleaved;
    f.mBytesPerPacket = 4;
    f.mFramesPerPacket = 1;
    f.mBytesPerFrame = 4;
    f.mChannelsPerFrame = 2;
    f.mBitsPerChannel = 32;
    return AudioUnitSetProperty (unit, kAudioUnitProperty_StreamFormat, scope, element, &f, sizeof (f));
}

void renderCalls (benchmark::State& state, bool withSideChain)
{
    BenchSimdLevel simd (state, state.range (1));
    ComponentInstanceRecord instance;
    instance.plugIn = OrvaneK77RAUFactory (nullptr);

    if (instance.plugIn == nullptr || instance.plugIn->Open (instance.plugIn, &instance) != noErr)
    {
        state.SkipWithError ("the unit does not open");
        return;
    }

    AudioUnit unit = &instance;
    void* objects[2] {};
    UInt32 size = sizeof (objects);
    AudioUnitGetProperty (unit, JuceAU::processorObjectProperty, kAudioUnitScope_Global, 0, objects, &size);
    auto* processor = static_cast<JuceAU*> (objects[1])->getProcessor();
    processor->setCurrentProgram (drumsCrush);
    processor->setOversamplingFactor ((int) state.range (0));

    const auto signal = BenchSignals::drumLikeNoise (2, (int) blockSize * inputBlocks);
    Source main { signal }, key { signal };
    AURenderCallbackStruct mainCallback { &Source::supply, &main }, keyCallback { &Source::supply, &key };
    const auto maxFrames = blockSize;
    auto status = setStereoFormat (unit, kAudioUnitScope_Output, 0);
    status |= setStereoFormat (unit, kAudioUnitScope_Input, 0);
    status |= setStereoFormat (unit, kAudioUnitScope_Input, 1);
    status |= AudioUnitSetProperty (unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &maxFrames, sizeof (maxFrames));
    status |= AudioUnitSetProperty (unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &mainCallback, sizeof (mainCallback));

    if (withSideChain)
        status |= AudioUnitSetProperty (unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 1, &keyCallback, sizeof (keyCallback));

    status |= AudioUnitInitialize (unit);

    if (status != noErr)
    {
        state.SkipWithError ("the unit does not initialize");
        instance.plugIn->Close (instance.plugIn);
        return;
    }

    std::vector<float> output (2 * blockSize);
    std::vector<unsigned char> listStorage (sizeof (AudioBufferList) + sizeof (AudioBuffer));
    auto* list = reinterpret_cast<AudioBufferList*> (listStorage.data());
    list->mNumberBuffers = 2;
    list->mBuffers[0] = { 1, blockSize * 4, output.data() };
    list->mBuffers[1] = { 1, blockSize * 4, output.data() + blockSize };
    AudioTimeStamp timeStamp {};
    timeStamp.mFlags = kAudioTimeStampSampleTimeValid;

    for (auto _ : state)
    {
        AudioUnitRenderActionFlags flags = 0;

        if (AudioUnitRender (unit, &flags, &timeStamp, 0, blockSize, list) != noErr)
        {
            state.SkipWithError ("a render failed");
            break;
        }

        benchmark::DoNotOptimize (output.data());
        timeStamp.mSampleTime += blockSize;
        main.position = key.position = (main.position + blockSize) % signal[0].size();
    }

    state.counters["realtime"] = benchmark::Counter ((double) blockSize / rate * (double) state.iterations(), benchmark::Counter::kIsRate);
    state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);

    AudioUnitUninitialize (unit);
    instance.plugIn->Close (instance.plugIn);
}

} // namespace

static void renderCall (benchmark::State& state) { renderCalls (state, false); }
static void renderCallSideChain (benchmark::State& state) { renderCalls (state, true); }

BENCHMARK (renderCall)->ArgNames ({ "factor", "avx2" })->ArgsProduct ({ { 1, 16 }, { 1 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (renderCallSideChain)->ArgNames ({ "factor", "avx2" })->ArgsProduct ({ { 1, 16 }, { 1 } })->Unit (benchmark::kMicrosecond);

// Exactly one pass of the input, for the instruction counts of tools/callgrind-au.sh.
BENCHMARK (renderCall)->Name ("renderCallCounted")->ArgNames ({ "factor", "avx2" })->ArgsProduct ({ { 1, 16 }, { 1 } })->Iterations (inputBlocks)->Unit (benchmark::kMicrosecond);
BENCHMARK (renderCallSideChain)->Name ("renderCallSideChainCounted")->ArgNames ({ "factor", "avx2" })->ArgsProduct ({ { 1, 16 }, { 1 } })->Iterations (inputBlocks)->Unit (benchmark::kMicrosecond);
