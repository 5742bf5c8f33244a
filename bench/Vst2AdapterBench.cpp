// The VST 2 block call as a host makes it: the built plug-in library, loaded by the raw host of the
// format tests, runs "Drums Crush" on the same stereo drum-like signal as ProcessorBench (48 kHz,
// 512-sample blocks, silent side-chain pins) at an oversampling factor. tools/callgrind-vst2.sh
// counts the instructions of the whole block call against those of the processor's processBlock
// inside it. The library chooses its build of the core's loops itself (AVX2 where the host has
// it), so the "avx2" argument is only named, for the callgrind scripts.

#include "RawVst2Host.h"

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
    using namespace RawVst2;

    HostCallback::get().recording = false;
    Instance instance;
    instance.dispatch (effSetProgram, 0, drumsCrush);

    if (const auto factor = (int) state.range (0); factor != 1)
        instance.setChunk (withOversampling (instance.chunk(), factor));

    instance.resume (rate, blockSize);

    const auto input = BenchSignals::drumLikeNoise (2, blockSize * inputBlocks);
    Buffers inputs (4, blockSize), outputs (2, blockSize);
    size_t position = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        for (size_t c = 0; c < 2; ++c)
            std::copy_n (input[c].begin() + (std::ptrdiff_t) position, blockSize, inputs.samples[c].begin());
        position = (position + blockSize) % input[0].size();
        state.ResumeTiming();

        instance.process (inputs.pointers.data(), outputs.pointers.data(), blockSize);
        benchmark::DoNotOptimize (outputs.samples[0].data());
    }

    state.counters["realtime"] = benchmark::Counter ((double) blockSize / rate * (double) state.iterations(), benchmark::Counter::kIsRate);
    state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
}

BENCHMARK (blockCall)->ArgNames ({ "factor", "avx2" })->ArgsProduct ({ { 1, 16 }, { 1 } })->Unit (benchmark::kMicrosecond);

// Exactly one pass of the input, for the instruction counts of tools/callgrind-vst2.sh.
BENCHMARK (blockCall)->Name ("blockCallCounted")->ArgNames ({ "factor", "avx2" })->ArgsProduct ({ { 1, 16 }, { 1 } })->Iterations (inputBlocks)->Unit (benchmark::kMicrosecond);
