// The oversampler's up and down path on a stereo signal at 48 kHz in 512-sample host blocks, as
// the processor runs it around the circuit model. Counters: time per host sample (both channels)
// and how many times faster than real time. The factor-1 path, a plain copy each way, is the
// baseline. The second argument chooses the build of the filters' loops: 0 the SSE2 baseline,
// 1 AVX2.

#include "OverSampler.h"
#include "SimdBenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
    constexpr double hostRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int numChannels = 2;

    void setCounters (benchmark::State& state)
    {
        state.counters["per_host_sample"] = benchmark::Counter (blockSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
        state.counters["x_realtime"] = benchmark::Counter (blockSize / hostRate, benchmark::Counter::kIsIterationInvariantRate);
    }

    std::vector<std::vector<float>> noiseRows (int rows, int length)
    {
        std::mt19937 random (42);
        std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
        std::vector<std::vector<float>> signal ((std::size_t) rows, std::vector<float> ((std::size_t) length));

        for (auto& row : signal)
            for (auto& value : row)
                value = uniform (random);

        return signal;
    }

    using Channel = TQR::MultiRateFIRIPPResamplerChannel;

    // Prepares an oversampler for the factor of the first argument, under the build of the
    // second, and runs `processChannel` (channel, host row, oversampled row) on every channel
    // once per iteration.
    template <typename ProcessChannel>
    void runChannels (benchmark::State& state, ProcessChannel&& processChannel)
    {
        const auto factor = (int) state.range (0);
        const BenchSimdLevel level (state, state.range (1));

        TQR::OverSampler<Channel> oversampler;
        oversampler.prepare (numChannels, factor);

        auto host = noiseRows (numChannels, blockSize);
        auto oversampled = noiseRows (numChannels, blockSize * factor);

        for (auto _ : state)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                processChannel (oversampler.getChannel (ch), host[(std::size_t) ch].data(), oversampled[(std::size_t) ch].data());

            benchmark::DoNotOptimize (host[0].data());
            benchmark::DoNotOptimize (oversampled[0].data());
            benchmark::ClobberMemory();
        }

        setCounters (state);
    }

    void upAndDown (benchmark::State& state)
    {
        runChannels (state, [] (Channel& channel, float* host, float* up)
                     {
                         channel.interpolate (host, up, blockSize);
                         benchmark::ClobberMemory();
                         channel.decimate (up, host, blockSize);
                     });
    }

    void interpolateOnly (benchmark::State& state)
    {
        runChannels (state, [] (Channel& channel, float* host, float* up)
                     { channel.interpolate (host, up, blockSize); });
    }

    void decimateOnly (benchmark::State& state)
    {
        runChannels (state, [] (Channel& channel, float* host, float* up)
                     { channel.decimate (up, host, blockSize); });
    }

    // The menus' factors, each in both builds.
    void factorsAndBuilds (benchmark::internal::Benchmark* b)
    {
        b->ArgNames ({ "factor", "avx2" })->ArgsProduct ({ { 2, 4, 8, 16 }, { 0, 1 } });
    }

    // Factor 1: the processor copies the block each way.
    void copyBaseline (benchmark::State& state)
    {
        auto host = noiseRows (numChannels, blockSize);
        auto work = noiseRows (numChannels, blockSize);

        for (auto _ : state)
        {
            for (int ch = 0; ch < numChannels; ++ch)
            {
                std::copy (host[(std::size_t) ch].begin(), host[(std::size_t) ch].end(), work[(std::size_t) ch].begin());
                benchmark::ClobberMemory();
                std::copy (work[(std::size_t) ch].begin(), work[(std::size_t) ch].end(), host[(std::size_t) ch].begin());
            }

            benchmark::ClobberMemory();
        }

        setCounters (state);
    }
}

BENCHMARK (copyBaseline)->Name ("Oversampler/factor1_copy");
BENCHMARK (upAndDown)->Name ("Oversampler/up_and_down")->Apply (factorsAndBuilds);
BENCHMARK (interpolateOnly)->Name ("Oversampler/interpolate")->Apply (factorsAndBuilds);
BENCHMARK (decimateOnly)->Name ("Oversampler/decimate")->Apply (factorsAndBuilds);
