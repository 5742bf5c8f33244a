// The block call through the VST 3 adapter: the built VST 3 module loaded by the raw test host,
// stereo in and out at 48 kHz in 512-sample blocks, the factory program "Drums Crush", on the
// drum-like signal of ProcessorBench. The program comes as the state block of a processor of the
// shared code (the module keeps its own copy of the code inside; it exports only its entry
// points). The plug-in runs the best build of the core's loops the machine has (AVX2 where
// present). The counted variant covers one pass of the signal, for tools/callgrind-vst3.sh, which
// compares the cost of the whole block call with that of the processor's processBlock inside it.

#include "PluginProcessor.h"
#include "Vst3RawHost.h"

#include "BenchSignals.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace Vst3RawHost;

namespace
{
using BenchSignals::blockSize;
using BenchSignals::drumsCrush;
using BenchSignals::inputBlocks;
} // namespace

static void adapterProcess (benchmark::State& state)
{
    static Module module (ORVANE_VST3_BINARY);

    if (! module.factory)
    {
        state.SkipWithError ("the VST 3 module does not load");
        return;
    }

    Component component (*module.factory.get(), componentClass);

    if (! component.start ({ Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo }, Vst::SpeakerArr::kStereo, false))
    {
        state.SkipWithError ("the component does not start");
        return;
    }

    // The program, as the state block of a processor that loaded it.
    {
        auto source = OrvaneK77RAudioProcessor::create (juce::AudioProcessor::wrapperType_VST3);
        source->setCurrentProgram (drumsCrush);
        juce::MemoryBlock block;
        source->getStateInformation (block);
        const auto* bytes = static_cast<const unsigned char*> (block.getData());

        if (component.loadState (std::vector<unsigned char> (bytes, bytes + block.getSize())) != kResultTrue)
        {
            state.SkipWithError ("the program's state is refused");
            return;
        }
    }

    Block block ({ 2, 2 }, 2, blockSize);

    const auto input = BenchSignals::drumLikeNoise (2, blockSize * inputBlocks);
    size_t position = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        for (int c = 0; c < 2; ++c)
            std::copy_n (input[(size_t) c].begin() + (long) position, blockSize, block.in (0, c).begin());
        position = (position + blockSize) % input[0].size();
        state.ResumeTiming();

        block.process (*component.processor);
        benchmark::DoNotOptimize (block.out (0).data());
    }

    state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
}

BENCHMARK (adapterProcess)->Unit (benchmark::kMicrosecond);
BENCHMARK (adapterProcess)->Name ("adapterProcessCounted")->Iterations (inputBlocks)->Unit (benchmark::kMicrosecond);
