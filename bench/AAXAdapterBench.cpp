// The AAX block call as a host makes it: the fake AAX host of the adapter's tests creates a stereo
// instance at 48 kHz and runs "Drums Crush" on the same stereo drum-like signal as ProcessorBench
// in 512-sample blocks through the algorithm callback, without a side chain, at an oversampling
// factor. tools/callgrind-aax.sh counts the instructions of the whole callback against those of
// the processor's processBlock inside it. The processor runs the best build of the core's loops
// the machine has (AVX2 where present), so the "avx2" argument is only named, for the callgrind
// scripts.

#include "FakeAAXHost.h"
#include "JuceAAX_Processor.h"
#include "OrvaneK77RIdentity.h"

#include "BenchSignals.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr auto rate = (float) BenchSignals::sampleRate;
using BenchSignals::blockSize;
using BenchSignals::drumsCrush;
using BenchSignals::inputBlocks;
} // namespace

static void blockCall (benchmark::State& state)
{
    const auto collection = FakeAAXHost::describe();
    FakeAAXHost::Instance host (*collection, OrvaneK77RIdentity::fourCharCode ("jcaa"), rate);
    auto& processor = dynamic_cast<AAXClasses::JuceAAX_Processor&> (host.effect()).getPluginInstance();
    processor.setCurrentProgram (drumsCrush);
    processor.setOversamplingFactor ((int) state.range (0));

    const auto input = BenchSignals::drumLikeNoise (2, blockSize * inputBlocks);
    juce::AudioBuffer<float> block (2, blockSize);
    size_t position = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, input[(size_t) c].data() + position, blockSize);
        position = (position + blockSize) % input[0].size();
        auto& fields = host.contextFor (block, nullptr, 0);
        void* const instances[] = { fields.data() };
        state.ResumeTiming();

        host.component.processProc (instances, instances + 1);
        benchmark::DoNotOptimize (host.outputs.getReadPointer (0));
    }

    state.counters["realtime"] = benchmark::Counter ((double) blockSize / rate * (double) state.iterations(), benchmark::Counter::kIsRate);
    state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
}

BENCHMARK (blockCall)->ArgNames ({ "factor", "avx2" })->ArgsProduct ({ { 1, 16 }, { 1 } })->Unit (benchmark::kMicrosecond);

// Exactly one pass of the input, for the instruction counts of tools/callgrind-aax.sh.
BENCHMARK (blockCall)->Name ("blockCallCounted")->ArgNames ({ "factor", "avx2" })->ArgsProduct ({ { 1, 16 }, { 1 } })->Iterations (inputBlocks)->Unit (benchmark::kMicrosecond);
