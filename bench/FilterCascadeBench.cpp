// Cost of the filter cascades the compressor model runs on every block: the colour equaliser
// (four state-variable stages and two biquad high shelves) on each channel, and the limiter's
// side-chain equaliser (one of each). Reported as time per sample and channel
// ("per_sample_channel"), beside baselines measured the same way: the block copy every case
// includes, a single framework biquad (beside ours, per channel and as a pair), a single
// state-variable stage, and the colour equaliser with its stages run one after the other.
//
// Run: build/release/bench/FilterCascadeBench

#include "Biquad.h"
#include "FilterCascade.h"
#include "SimdBenchSupport.h"
#include "TQRK77RCompressor.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <vector>

namespace
{
constexpr int blockSize = 512;

// Seeded noise at -6 dBFS, one row per channel.
std::vector<std::vector<float>> makeInput (int numChannels)
{
    std::mt19937 generator (1234);
    std::uniform_real_distribution<float> distribution (-0.5f, 0.5f);
    std::vector<std::vector<float>> rows ((size_t) numChannels, std::vector<float> (blockSize));

    for (auto& row : rows)
        for (auto& sample : row)
            sample = distribution (generator);

    return rows;
}

void setCounters (benchmark::State& state, int numChannels)
{
    const auto samples = (int64_t) state.iterations() * blockSize * numChannels;
    state.SetItemsProcessed (samples);
    state.counters["per_sample_channel"] = benchmark::Counter ((double) samples,
                                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Runs one block per iteration: the input is copied into the work rows first, so that every
// iteration filters the same signal.
template <typename ProcessChannel>
void runBlocks (benchmark::State& state, int numChannels, ProcessChannel&& processChannel)
{
    const auto input = makeInput (numChannels);
    auto work = input;

    for (auto _ : state)
    {
        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto& row = work[(size_t) channel];
            std::copy (input[(size_t) channel].begin(), input[(size_t) channel].end(), row.begin());
            processChannel (row.data(), channel);
            benchmark::DoNotOptimize (row.data());
        }

        benchmark::ClobberMemory();
    }

    setCounters (state, numChannels);
}
} // namespace

static void BM_BaselineCopy (benchmark::State& state)
{
    runBlocks (state, 2, [] (float*, int) {});
}
BENCHMARK (BM_BaselineCopy);

static void BM_BaselineFrameworkBiquad (benchmark::State& state)
{
    juce::IIRFilter filters[2];

    for (auto& filter : filters)
        filter.setCoefficients (juce::IIRCoefficients::makeHighShelf (48000.0, 12000.0, 0.7, 0.95));

    runBlocks (state, 2, [&] (float* data, int channel)
               { filters[channel].processSamples (data, blockSize); });
}
BENCHMARK (BM_BaselineFrameworkBiquad);

// The framework baseline's section, as our biquad takes it.
TQR::BiquadCoefficients baselineSection()
{
    const auto section = juce::IIRCoefficients::makeHighShelf (48000.0, 12000.0, 0.7, 0.95);
    const auto* c = section.coefficients;
    return { c[0], c[1], c[2], c[3], c[4] };
}

// Our biquad on the same section, channel by channel and as a pair side by side.
static void BM_Biquad (benchmark::State& state)
{
    const BenchSimdLevel level (state, state.range (0));
    TQR::BiquadState states[2] = { { baselineSection() }, { baselineSection() } };

    runBlocks (state, 2, [&] (float* data, int channel)
               { TQR::Biquad::processBlock (states[channel], data, blockSize); });
}
BENCHMARK (BM_Biquad)->ArgName ("avx2")->Arg (0)->Arg (1);

static void BM_BiquadPair (benchmark::State& state)
{
    const BenchSimdLevel level (state, state.range (0));
    TQR::BiquadState states[2] = { { baselineSection() }, { baselineSection() } };

    const auto input = makeInput (2);
    auto work = input;

    for (auto _ : state)
    {
        work = input;
        TQR::Biquad::processPair (states[0], states[1], work[0].data(), work[1].data(), blockSize);
        benchmark::DoNotOptimize (work[0].data());
        benchmark::DoNotOptimize (work[1].data());
        benchmark::ClobberMemory();
    }

    setCounters (state, 2);
}
BENCHMARK (BM_BiquadPair)->ArgName ("avx2")->Arg (0)->Arg (1);

static void BM_SingleStateVariableStage (benchmark::State& state)
{
    TQR::SVFilter<TQR::SVBell> bell (230.0, 0.3, 0.9959785837251127);
    bell.prepare (48000.0, 2);
    runBlocks (state, 2, [&] (float* data, int channel)
               { bell.process (data, blockSize, channel); });
}
BENCHMARK (BM_SingleStateVariableStage);

static void BM_ColourEqualiser (benchmark::State& state)
{
    const BenchSimdLevel level (state, state.range (1));
    TQR::FilterCascade cascade;
    TQRK77RCompressor::addColourStages (cascade);
    cascade.prepare ((double) state.range (0), 2);
    runBlocks (state, 2, [&] (float* data, int channel)
               { cascade.process (data, blockSize, channel); });
}
BENCHMARK (BM_ColourEqualiser)->ArgNames ({ "rate", "avx2" })->ArgsProduct ({ { 48000, 768000 }, { 0, 1 } });

// The colour equaliser on a stereo pair side by side (processPair), as the compressor runs it.
static void BM_ColourEqualiserPair (benchmark::State& state)
{
    const BenchSimdLevel level (state, state.range (1));
    TQR::FilterCascade cascade;
    TQRK77RCompressor::addColourStages (cascade);
    cascade.prepare ((double) state.range (0), 2);

    const auto input = makeInput (2);
    auto work = input;

    for (auto _ : state)
    {
        work = input;
        cascade.processPair (work[0].data(), 0, work[1].data(), 1, blockSize);
        benchmark::DoNotOptimize (work[0].data());
        benchmark::DoNotOptimize (work[1].data());
        benchmark::ClobberMemory();
    }

    setCounters (state, 2);
}
BENCHMARK (BM_ColourEqualiserPair)->ArgNames ({ "rate", "avx2" })->ArgsProduct ({ { 48000, 768000 }, { 0, 1 } });

// The same six stages run one after the other over the whole block, each as its own cascade:
// what the colour equaliser costs without the interleaving of its state-variable stages.
static void BM_ColourEqualiserStageByStage (benchmark::State& state)
{
    constexpr auto numStages = (int) std::size (TQRK77RCompressor::colourStages);
    TQR::FilterCascade stages[numStages];

    for (int s = 0; s < numStages; ++s)
    {
        stages[s].addStage (TQRK77RCompressor::colourStages[s]);
        stages[s].prepare (48000.0, 2);
    }

    runBlocks (state, 2, [&] (float* data, int channel)
               {
                   for (auto& stage : stages)
                       stage.process (data, blockSize, channel); });
}
BENCHMARK (BM_ColourEqualiserStageByStage);

static void BM_LimiterSideChainEqualiser (benchmark::State& state)
{
    const BenchSimdLevel level (state, state.range (1));
    TQR::FilterCascade cascade;
    TQRK77RCompressor::addLimiterSideChainStages (cascade);
    cascade.prepare ((double) state.range (0), 1);
    runBlocks (state, 1, [&] (float* data, int channel)
               { cascade.process (data, blockSize, channel); });
}
BENCHMARK (BM_LimiterSideChainEqualiser)->ArgNames ({ "rate", "avx2" })->ArgsProduct ({ { 48000, 768000 }, { 0, 1 } });
