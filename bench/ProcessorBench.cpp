// Block processing of the whole channel at 48 kHz, stereo, 512-sample blocks, with the factory
// program "Drums Crush" (compressor and limiter both on), at each oversampling factor. The
// "realtime" counter is how many times faster than real time one core processes; "baseline" runs
// the same blocks through a plain gain loop for a machine-independent ratio. The "avx2" argument
// chooses the build of the core's dispatched loops: 0 the SSE2 baseline, 1 AVX2.

#include "PluginProcessor.h"
#include "SimdBenchSupport.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int inputBlocks = 64;

std::unique_ptr<OrvaneK77RAudioProcessor> makeProcessor (int factor)
{
    auto processor = OrvaneK77RAudioProcessor::create (juce::AudioProcessor::wrapperType_VST3);
    processor->setBusesLayout (OrvaneK77RAudioProcessor::layoutFor (2, false));
    processor->setCurrentProgram (3); // Drums Crush
    processor->setOversamplingFactor (factor);
    processor->prepareToPlay (rate, blockSize);
    return processor;
}

/** Noise with a drum-like envelope, seeded, long enough not to repeat within a run. */
juce::AudioBuffer<float> makeInput()
{
    juce::AudioBuffer<float> input (2, blockSize * inputBlocks);
    std::mt19937 random (77);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);

    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        const auto envelope = 0.1f + 0.6f * std::exp (-(float) (i % 12000) / 2000.0f);

        for (int c = 0; c < 2; ++c)
            input.setSample (c, i, envelope * uniform (random));
    }

    return input;
}

// Copies the input's next block into `block` (wrapping round at its end), outside the timing.
void loadNextBlock (benchmark::State& state, juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& input, int& position)
{
    state.PauseTiming();
    for (int c = 0; c < 2; ++c)
        block.copyFrom (c, 0, input, c, position, blockSize);
    position = (position + blockSize) % input.getNumSamples();
    state.ResumeTiming();
}
} // namespace

static void processBlock (benchmark::State& state)
{
    const auto factor = (int) state.range (0);
    const BenchSimdLevel level (state, state.range (1));
    auto processor = makeProcessor (factor);
    const auto input = makeInput();
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    for (auto _ : state)
    {
        loadNextBlock (state, block, input, position);

        processor->processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    const auto seconds = (double) blockSize / rate;
    state.counters["realtime"] = benchmark::Counter (seconds * (double) state.iterations(), benchmark::Counter::kIsRate);
    state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
}

BENCHMARK (processBlock)->ArgNames ({ "factor", "avx2" })->ArgsProduct ({ { 1, 2, 4, 8, 16 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);

// The same over exactly one pass of the input, for the instruction count of
// tools/callgrind-processor.sh: a run by time covers a different stretch of the signal each time,
// and the count depends on the signal.
BENCHMARK (processBlock)->Name ("processBlockCounted")->ArgNames ({ "factor", "avx2" })->ArgsProduct ({ { 1, 16 }, { 0, 1 } })->Iterations (inputBlocks)->Unit (benchmark::kMicrosecond);

static void baselineGainLoop (benchmark::State& state)
{
    const auto input = makeInput();
    juce::AudioBuffer<float> block (2, blockSize);
    int position = 0;

    for (auto _ : state)
    {
        loadNextBlock (state, block, input, position);

        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::multiply (block.getWritePointer (c), 0.5f, blockSize);

        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
}

BENCHMARK (baselineGainLoop)->Unit (benchmark::kMicrosecond);
