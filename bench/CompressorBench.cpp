// Cost of the compressor/limiter circuit model per host sample of a stereo signal at 48 kHz in
// 512-sample host blocks, with the "Drums Crush" program (both detectors Slow, 3:1 at -2 dBu,
// 6 dB make-up, high-pass at 103 Hz, 100 ms recoveries, limit level 5.5 dBu) on a drum-like
// test signal, at the host rate and at 16 times the host rate (blocks of 8192 model samples).
//
// Counters: "per_host_sample" (time per host sample frame, both channels) and
// "per_sample_channel" (time per model sample and channel). Baseline in the same run: the
// colour equaliser alone on both channels (side by side, as the model runs it), which every
// block pays whatever the settings. The "avx2" argument chooses the build of the model's
// dispatched loops: 0 the SSE2 baseline, 1 AVX2.
//
// Run: build/release/bench/CompressorBench
// Instructions per sample: tools/callgrind-compressor.sh (callgrind over this program)

#include "SimdBenchSupport.h"
#include "TQRK77RCompressor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double hostRate = 48000.0;
constexpr int hostBlockSize = 512;
constexpr int numChannels = 2;
constexpr double calibration = OrvaneK77RData::defaultCalibrationGain; // 22 dBu at 0 dBFS

OrvaneK77RData drumsCrush()
{
    OrvaneK77RData settings;
    settings.mixAmount = 1.0;
    settings.hpfFrequency = 103.0;
    settings.limitMode = 1;
    settings.compressMode = 1;
    settings.ratioIndex = 2;
    settings.thresholdDb = -2.0;
    settings.gainDb = 6.0;
    settings.compRecoveryIndex = 0;
    settings.limitLevelDb = 5.5;
    settings.limitRecoveryIndex = 0;
    return settings;
}

// Two seconds of a drum-like pattern at the model rate, peaking near -6 dBFS and scaled by the
// calibration gain as the processor hands it over: a kick (a falling 60 Hz tone decaying in
// about 120 ms) on every beat at 120 bpm and a snare-like noise burst (decaying in about 60 ms)
// on the off-beats, over a quiet noise bed; the right channel's noise differs from the left.
std::vector<std::vector<float>> drumPattern (double rate)
{
    const auto length = (size_t) (2.0 * rate);
    std::vector<std::vector<float>> rows (numChannels, std::vector<float> (length));
    std::mt19937 generator (2024);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);

    const auto beat = (size_t) (0.5 * rate);
    constexpr double twoPi = 6.283185307179586;

    for (size_t n = 0; n < length; ++n)
    {
        const double sinceKick = (double) (n % beat) / rate;
        const double sinceSnare = (double) ((n + beat / 2) % beat) / rate;

        const double kickPhase = twoPi * (45.0 * sinceKick + 15.0 * 0.05 * (1.0 - std::exp (-sinceKick / 0.05)));
        const double kick = 0.5 * std::exp (-sinceKick / 0.12) * std::sin (kickPhase);
        const double snareEnvelope = 0.3 * std::exp (-sinceSnare / 0.06);

        for (auto& row : rows)
        {
            const double snare = snareEnvelope * noise (generator);
            const double bed = 0.003 * noise (generator);
            row[n] = (float) ((kick + snare + bed) * calibration);
        }
    }

    return rows;
}

// Runs the model over the pattern block by block (after a second of settling), one host block
// per iteration.
void runModel (benchmark::State& state, bool baselineOnly)
{
    const auto factor = (int) state.range (0);
    const BenchSimdLevel level (state, state.range (1));
    const auto rate = hostRate * factor;
    const auto blockSize = hostBlockSize * factor;

    TQRK77RCompressor model;
    model.prepareToPlay (rate, numChannels, blockSize);
    model.update (drumsCrush());
    model.driveRamp.snap (model.sampleRate);
    model.mixRamp.snap (model.sampleRate);

    const auto pattern = drumPattern (rate);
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

static void BM_BaselineColourEqualiser (benchmark::State& state)
{
    runModel (state, true);
}
BENCHMARK (BM_BaselineColourEqualiser)->ArgNames ({ "factor", "avx2" })->ArgsProduct ({ { 1, 16 }, { 0, 1 } });
