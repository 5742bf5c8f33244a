// Drives the processor's block processing for an instruction count under valgrind's callgrind
// (tools/callgrind-processor.sh): 48 kHz, stereo, 512-sample blocks, program "Drums Crush".
//
//   orvane-processor-profile <oversampling factor> <number of blocks> [baseline]
//
// "baseline" runs the SSE2 build of the core's dispatched loops even where the host has AVX2.

#include "PluginProcessor.h"
#include "SimdDispatch.h"

#include <cmath>
#include <cstdio>
#include <string>

int main (int argc, char** argv)
{
    const auto factor = argc > 1 ? std::atoi (argv[1]) : 1;
    const auto blocks = argc > 2 ? std::atoi (argv[2]) : 200;

    if (argc > 3 && std::string (argv[3]) == "baseline")
        TQR::SimdDispatch::setActive (TQR::SimdLevel::baseline);
    constexpr int blockSize = 512;

    auto processor = OrvaneK77RAudioProcessor::create (juce::AudioProcessor::wrapperType_VST3);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.inputBuses.add (juce::AudioChannelSet::disabled());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor->setBusesLayout (layout);
    processor->setCurrentProgram (3);
    processor->setOversamplingFactor (factor);
    processor->prepareToPlay (48000.0, blockSize);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (77);
    float checksum = 0.0f;

    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (c, i, (0.1f + 0.6f * std::exp (-(float) ((b * blockSize + i) % 12000) / 2000.0f)) * (random.nextFloat() * 2.0f - 1.0f));

        processor->processBlock (block, midi);
        checksum += block.getSample (0, 0);
    }

    std::printf ("%d blocks of %d samples, 2 channels, factor %d (checksum %g)\n", blocks, blockSize, factor, (double) checksum);
    return 0;
}
