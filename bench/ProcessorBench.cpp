// Block processing of the whole channel at 48 kHz, stereo, 512-sample blocks, with the factory
// program "Drums Crush" (compressor and limiter both on), at each oversampling factor, on two
// signals: a drum-like one of moderate level (processBlock) and a hot, dense one as a bus
// compressor is fed in mastering (processBlockHot: pink noise with drum hits, RMS about -12 dBFS,
// peaks above 0 dBFS), which keeps the detectors charging and the gain solve iterating. The
// "realtime" counter is how many times faster than real time one core processes; "baseline" runs
// the same blocks through a plain gain loop for a machine-independent ratio. The "avx2" argument
// chooses the build of the core's dispatched loops: 0 the SSE2 baseline, 1 AVX2.

#include "BenchSignals.h"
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

/** The drum-like noise of every block-call benchmark, long enough not to repeat within a run. */
juce::AudioBuffer<float> makeInput()
{
    const auto channels = BenchSignals::drumLikeNoise (2, blockSize * inputBlocks);
    juce::AudioBuffer<float> input (2, blockSize * inputBlocks);

    for (int c = 0; c < 2; ++c)
        input.copyFrom (c, 0, channels[(size_t) c].data(), input.getNumSamples());

    return input;
}

/** Pink noise (white noise through Paul Kellet's economy filter) with drum hits every eighth note
    at 120 bpm, a decaying 55 Hz kick and a noise snare in turn, different in each channel, scaled
    to an RMS of -12 dBFS over both channels; the hits peak at about +1.4 dBFS. Seeded. */
juce::AudioBuffer<float> makeHotInput()
{
    constexpr int hitSpacing = 12000; // an eighth note at 120 bpm
    juce::AudioBuffer<float> input (2, blockSize * inputBlocks);
    std::mt19937 random (1977);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);

    for (int c = 0; c < 2; ++c)
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
        auto* samples = input.getWritePointer (c);

        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            const auto white = uniform (random);
            b0 = 0.99765f * b0 + white * 0.0990460f;
            b1 = 0.96300f * b1 + white * 0.2965164f;
            b2 = 0.57000f * b2 + white * 1.0526913f;
            const auto pink = 0.25f * (b0 + b1 + b2 + white * 0.1848f);

            const auto sinceHit = i % hitSpacing;
            const auto time = (float) sinceHit / (float) rate;
            const bool kick = (i / hitSpacing) % 2 == 0;
            const auto hit = kick ? 2.4f * std::exp (-time / 0.05f) * std::sin (juce::MathConstants<float>::twoPi * 55.0f * time)
                                  : 1.6f * std::exp (-time / 0.03f) * uniform (random);

            samples[i] = pink + hit;
        }
    }

    const auto rms = std::sqrt (0.5 * ((double) juce::square (input.getRMSLevel (0, 0, input.getNumSamples()))
                                       + (double) juce::square (input.getRMSLevel (1, 0, input.getNumSamples()))));
    input.applyGain ((float) (juce::Decibels::decibelsToGain (-12.0) / rms));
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

static void runBlocks (benchmark::State& state, const juce::AudioBuffer<float>& input)
{
    const auto factor = (int) state.range (0);
    const BenchSimdLevel level (state, state.range (1));
    auto processor = makeProcessor (factor);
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

    // The input's level, to show what the figures were measured on.
    const auto length = input.getNumSamples();
    state.counters["inputRmsDb"] = juce::Decibels::gainToDecibels (std::sqrt (0.5f * (juce::square (input.getRMSLevel (0, 0, length)) + juce::square (input.getRMSLevel (1, 0, length)))));
    state.counters["inputPeakDb"] = juce::Decibels::gainToDecibels (input.getMagnitude (0, length));
}

static void processBlock (benchmark::State& state)
{
    runBlocks (state, makeInput());
}

static void processBlockHot (benchmark::State& state)
{
    runBlocks (state, makeHotInput());
}

BENCHMARK (processBlock)->ArgNames ({ "factor", "avx2" })->ArgsProduct ({ { 1, 2, 4, 8, 16 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);

BENCHMARK (processBlockHot)->ArgNames ({ "factor", "avx2" })->ArgsProduct ({ { 1, 2, 4, 8, 16 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);

// The same over exactly one pass of the input, for the instruction count of
// tools/callgrind-processor.sh: a run by time covers a different stretch of the signal each time,
// and the count depends on the signal.
BENCHMARK (processBlock)->Name ("processBlockCounted")->ArgNames ({ "factor", "avx2" })->ArgsProduct ({ { 1, 16 }, { 0, 1 } })->Iterations (inputBlocks)->Unit (benchmark::kMicrosecond);
BENCHMARK (processBlockHot)->Name ("processBlockHotCounted")->ArgNames ({ "factor", "avx2" })->ArgsProduct ({ { 1, 16 }, { 0, 1 } })->Iterations (inputBlocks)->Unit (benchmark::kMicrosecond);

// The bypassed paths over one pass of the drum-like input: the plug-in's own Bypass fully engaged
// (processBlock) and the host's bypass (processBlockBypassed). The detectors still recover and the
// dry signal still runs through its delay line; count them with callgrind around the function
// each one calls.
static void runBypassedBlocks (benchmark::State& state, bool hostBypass)
{
    const auto factor = (int) state.range (0);
    const BenchSimdLevel level (state, state.range (1));
    auto processor = makeProcessor (factor);

    if (! hostBypass)
    {
        // Prepared again after the switch: fully bypassed from the first block, no crossfade.
        processor->setParameter (ParameterIndex::bypass, 1.0f);
        processor->prepareToPlay (rate, blockSize);
    }

    const auto input = makeInput();
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    for (auto _ : state)
    {
        loadNextBlock (state, block, input, position);

        if (hostBypass)
            processor->processBlockBypassed (block, midi);
        else
            processor->processBlock (block, midi);

        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
}

static void pluginBypassed (benchmark::State& state)
{
    runBypassedBlocks (state, false);
}

static void hostBypassed (benchmark::State& state)
{
    runBypassedBlocks (state, true);
}

BENCHMARK (pluginBypassed)->Name ("pluginBypassedCounted")->ArgNames ({ "factor", "avx2" })->ArgsProduct ({ { 1, 16 }, { 0, 1 } })->Iterations (inputBlocks)->Unit (benchmark::kMicrosecond);
BENCHMARK (hostBypassed)->Name ("hostBypassedCounted")->ArgNames ({ "factor", "avx2" })->ArgsProduct ({ { 1, 16 }, { 0, 1 } })->Iterations (inputBlocks)->Unit (benchmark::kMicrosecond);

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
