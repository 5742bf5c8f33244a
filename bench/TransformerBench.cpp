// The transformer model on a stereo signal at 48 kHz in 512-sample host blocks, at the host rate
// and at 16 times it (blocks of 8192 samples at 768 kHz), as the processor runs it after the
// circuit model. Counters: time per host sample (both channels) and how many times faster than
// real time. Also the model's vector tanh against a loop of std::tanh on the same arguments. The
// "avx2" argument chooses the build of the model's loops: 0 the SSE2 baseline, 1 AVX2.

#include "OrvaneK77RTransfo.h"
#include "SimdBenchSupport.h"
#include "VectorOps.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
    constexpr double hostRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int numChannels = 2;

    // A programme-like signal: a low and a mid tone with some noise, around -10 dBFS.
    std::vector<std::vector<float>> musicRows (int length, double rate)
    {
        std::mt19937 random (42);
        std::uniform_real_distribution<float> uniform (-0.05f, 0.05f);
        std::vector<std::vector<float>> rows ((std::size_t) numChannels, std::vector<float> ((std::size_t) length));

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < length; ++i)
                rows[(std::size_t) ch][(std::size_t) i] = (float) (0.2 * std::sin (2.0 * 3.141592653589793 * 80.0 * i / rate + ch)
                                                                   + 0.1 * std::sin (2.0 * 3.141592653589793 * 1234.0 * i / rate))
                                                          + uniform (random);

        return rows;
    }

    void transformer (benchmark::State& state)
    {
        const auto factor = (int) state.range (0);
        const BenchSimdLevel level (state, state.range (1));
        const auto rate = hostRate * factor;
        const auto length = blockSize * factor;

        OrvaneK77RTransfo model;
        model.prepareToPlay (rate, numChannels, length);

        const auto source = musicRows (length, rate);
        auto rows = source;

        for (auto _ : state)
        {
            // The model works in place: feed it the same programme each time (the copy costs
            // under 1 % of the figure).
            for (int ch = 0; ch < numChannels; ++ch)
            {
                std::copy (source[(std::size_t) ch].begin(), source[(std::size_t) ch].end(), rows[(std::size_t) ch].begin());
                model.processSamples (rows[(std::size_t) ch].data(), length, ch);
            }

            benchmark::DoNotOptimize (rows[0].data());
            benchmark::ClobberMemory();
        }

        state.counters["per_host_sample"] = benchmark::Counter (blockSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
        state.counters["x_realtime"] = benchmark::Counter (blockSize / hostRate, benchmark::Counter::kIsIterationInvariantRate);
    }

    // Arguments as the saturation sees them: h y + 0.002, mostly within ±0.3.
    std::vector<double> tanhArguments (int length)
    {
        std::mt19937 random (7);
        std::normal_distribution<double> normal (0.0, 0.1);
        std::vector<double> values ((std::size_t) length);

        for (auto& value : values)
            value = normal (random) + 0.002;

        return values;
    }

    constexpr int tanhRowLength = blockSize * 16;

    void vectorTanh (benchmark::State& state)
    {
        const BenchSimdLevel level (state, state.range (0));
        const auto arguments = tanhArguments (tanhRowLength);
        std::vector<double> results (arguments.size());

        for (auto _ : state)
        {
            TQR::VectorOps::tanh (results.data(), arguments.data(), tanhRowLength);
            benchmark::DoNotOptimize (results.data());
            benchmark::ClobberMemory();
        }

        state.counters["per_value"] = benchmark::Counter (tanhRowLength, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }

    void stdTanh (benchmark::State& state)
    {
        const auto arguments = tanhArguments (tanhRowLength);
        std::vector<double> results (arguments.size());

        for (auto _ : state)
        {
            for (int i = 0; i < tanhRowLength; ++i)
                results[(std::size_t) i] = std::tanh (arguments[(std::size_t) i]);

            benchmark::DoNotOptimize (results.data());
            benchmark::ClobberMemory();
        }

        state.counters["per_value"] = benchmark::Counter (tanhRowLength, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }
}

BENCHMARK (transformer)->Name ("Transformer/stereo_48k")->ArgNames ({ "factor", "avx2" })->ArgsProduct ({ { 1, 16 }, { 0, 1 } });
BENCHMARK (vectorTanh)->Name ("Tanh/VectorOps")->ArgName ("avx2")->Arg (0)->Arg (1);
BENCHMARK (stdTanh)->Name ("Tanh/std");
