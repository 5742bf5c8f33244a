// Cost of the compressor/limiter circuit model per host sample of a stereo signal at 48 kHz in
// 512-sample host blocks, with the "Drums Crush" program (both detectors Slow, 3:1 at -2 dBu,
// 6 dB make-up, high-pass at 103 Hz, 100 ms recoveries, limit level 5.5 dBu) on a drum-like
// test signal, at the host rate and at 16 times the host rate (blocks of 8192 model samples);
// and the hardest hit (BM_HardestHit): 6:1 at -20 dBu on the pattern at full scale.
//
// Counters: "per_host_sample" (time per host sample frame, both channels) and
// "per_sample_channel" (time per model sample and channel). Baseline in the same run: the
// colour equaliser alone on both channels (side by side, as the model runs it), which every
// block pays whatever the settings. The "avx2" argument chooses the build of the model's
// dispatched loops: 0 the SSE2 baseline, 1 AVX2.
//
// Run: build/release/bench/CompressorBench
// Instructions per sample: tools/callgrind-compressor.sh (callgrind over this program)

#include "CompressorTestSupport.h"
#include "SimdBenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace CompressorTestSupport;

namespace
{
constexpr double hostRate = 48000.0;
constexpr int hostBlockSize = 512;
constexpr int numChannels = 2;

// Runs the model over the pattern block by block (after a second of settling), one host block
// per iteration: the given settings on the drum pattern peaking at the given level (model units).
void runModel (benchmark::State& state, bool baselineOnly, const OrvaneK77RData& settings = drumsCrush(), double peak = 0.5 * calibration)
{
    const auto factor = (int) state.range (0);
    const BenchSimdLevel level (state, state.range (1));
    const auto rate = hostRate * factor;
    const auto blockSize = hostBlockSize * factor;

    TQRK77RCompressor model;
    prepareModel (model, rate, numChannels, settings, blockSize);

    // Two seconds (by default peaking near -6 dBFS), scaled by the calibration gain as the
    // processor hands the signal over.
    const auto pattern = drumPattern (rate, numChannels, 2.0, peak, 2024);
    const auto patternBlocks = pattern[0].size() / (size_t) blockSize;
    std::vector<std::vector<float>> work (numChannels, std::vector<float> ((size_t) blockSize));
    float* channels[numChannels] = { work[0].data(), work[1].data() };
    size_t block = 0;

    const auto runBlock = [&]
    {
        const auto offset = (block++ % patternBlocks) * (size_t) blockSize;

        for (int c = 0; c < numChannels; ++c)
            std::copy (pattern[(size_t) c].begin() + (long) offset,
                       pattern[(size_t) c].begin() + (long) offset + blockSize,
                       work[(size_t) c].begin());

        if (baselineOnly)
        {
            model.colourEQ.processPair (channels[0], 0, channels[1], 1, blockSize);
        }
        else
        {
            model.processSamples (channels, blockSize, 0);
        }

        benchmark::DoNotOptimize (channels[0]);
        benchmark::DoNotOptimize (channels[1]);
    };

    for (size_t settle = 0; settle < patternBlocks / 2; ++settle)
        runBlock();

    for (auto _ : state)
    {
        runBlock();
        benchmark::ClobberMemory();
    }

    const auto hostSamples = (double) state.iterations() * hostBlockSize;
    state.counters["per_host_sample"] = benchmark::Counter (hostSamples,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["per_sample_channel"] = benchmark::Counter (hostSamples * factor * numChannels,
                                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

static void BM_DrumsCrush (benchmark::State& state)
{
    runModel (state, false);
}
BENCHMARK (BM_DrumsCrush)->ArgNames ({ "factor", "avx2" })->ArgsProduct ({ { 1, 16 }, { 0, 1 } });

// The same over exactly one pass of the pattern (two seconds: 187 host blocks), for the instruction
// count of tools/callgrind-compressor.sh: a run by time covers a different stretch of the signal
// each time, and the count depends on the signal.
BENCHMARK (BM_DrumsCrush)->Name ("BM_DrumsCrushCounted")->ArgNames ({ "factor", "avx2" })->ArgsProduct ({ { 1, 16 }, { 0, 1 } })->Iterations (187);

// 6:1 at the lowest threshold (-20 dBu), Fast, on the pattern peaking at full scale: the
// compressor's side chain lies above its curve's range on most loud samples, where the curve
// follows its continuation or holds, read outside the common path.
static void BM_HardestHit (benchmark::State& state)
{
    OrvaneK77RData settings;
    settings.ratioIndex = 4;
    settings.thresholdDb = -20.0;
    settings.compRecoveryIndex = 0;
    runModel (state, false, settings, calibration);
}
BENCHMARK (BM_HardestHit)->ArgNames ({ "factor", "avx2" })->ArgsProduct ({ { 1, 16 }, { 0, 1 } });
BENCHMARK (BM_HardestHit)->Name ("BM_HardestHitCounted")->ArgNames ({ "factor", "avx2" })->ArgsProduct ({ { 1, 16 }, { 0, 1 } })->Iterations (187);

static void BM_BaselineColourEqualiser (benchmark::State& state)
{
    runModel (state, true);
}
BENCHMARK (BM_BaselineColourEqualiser)->ArgNames ({ "factor", "avx2" })->ArgsProduct ({ { 1, 16 }, { 0, 1 } });
