// The block chain with the circuit model doing real work: the external side chain keying the
// compressor, and the Control meter's gain-reduction reading at rest, under compression and under
// both bypasses.

#include "ProcessorTestSupport.h"

#include <cmath>

using namespace ProcessorTestSupport;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

double decibels (double ratio)
{
    return 20.0 * std::log10 (ratio);
}

/** RMS over the first `channels` channels of a block. */
double rmsOf (const juce::AudioBuffer<float>& buffer, int channels)
{
    double sum = 0.0;

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            sum += (double) buffer.getSample (c, i) * (double) buffer.getSample (c, i);

    return std::sqrt (sum / (double) (channels * buffer.getNumSamples()));
}

/** The Control meter's value (the processor publishes it whatever the meter mode). */
double control (const OrvaneK77RAudioProcessor& processor)
{
    return processor.getGainReductionRatio();
}
} // namespace

//==============================================================================
TEST (ExternalSideChain, KeysTheCompressorOnlyWhenTheBusIsActiveAndTheSwitchOn)
{
    // A quiet main input (-40 dBFS, far below the threshold) with a loud side chain (-3 dBFS).
    // Where the side chain keys the compressor, the main output drops by the gain reduction;
    // where it does not, the output is exactly that of a processor without a side chain, also
    // when the block carries side-chain samples of an inactive bus.
    struct Case
    {
        const char* what;
        juce::AudioProcessor::WrapperType wrapper;
        int channels;
        bool busActive;
        float switchValue; // negative: the wrapper's default
        int factor;
        bool keys;
    };
    const Case cases[] = {
        { "active bus, switch on", vst3, 2, true, 1.0f, 1, true },
        { "active bus, switch on, 4x", vst3, 2, true, 1.0f, 4, true },
        { "mono, active bus, switch on", vst3, 1, true, 1.0f, 1, true },
        { "VST 2, switch turned on", vst2, 2, true, 1.0f, 1, true },
        { "active bus, switch off", vst3, 2, true, 0.0f, 1, false },
        { "active bus, switch off, 4x (the side chain is still up-sampled)", vst3, 2, true, 0.0f, 4, false },
        { "VST 2 pins always connected, switch off by default", vst2, 2, true, -1.0f, 1, false },
        { "inactive bus, switch on", vst3, 2, false, 1.0f, 1, false },
        { "inactive bus, switch on, 4x", vst3, 2, false, 1.0f, 4, false },
        { "mono, inactive bus, switch on", vst3, 1, false, 1.0f, 1, false },
    };

    for (const auto& c : cases)
    {
        auto processor = makePrepared (c.wrapper, c.channels, c.busActive, rate, blockSize);
        auto reference = makePrepared (c.wrapper, c.channels, false, rate, blockSize);
        ASSERT_EQ (processor->isInputBusActive (1), c.busActive) << c.what;

        for (auto* p : { processor.get(), reference.get() })
        {
            if (c.switchValue >= 0.0f)
                p->setParameter (ParameterIndex::extSidechain, c.switchValue);

            p->setOversamplingFactor (c.factor);
        }

        double outputSquares = 0.0, referenceSquares = 0.0;
        bool sameAsReference = true;

        for (int b = 0; b < 100; ++b)
        {
            const auto main = sineBlock (c.channels, blockSize, 1000.0, rate, 0.01f, b * blockSize);
            const auto side = sineBlock (c.channels, blockSize, 200.0, rate, 0.7f, b * blockSize);

            // The host's block: the main channels, then the side chain's (also those of an
            // inactive bus, as a host may leave them in the buffer).
            juce::AudioBuffer<float> block (2 * c.channels, blockSize);

            for (int ch = 0; ch < c.channels; ++ch)
            {
                block.copyFrom (ch, 0, main, ch, 0, blockSize);
                block.copyFrom (c.channels + ch, 0, side, ch, 0, blockSize);
            }

            const auto output = process (*processor, block);
            const auto referenceOutput = process (*reference, main);
            sameAsReference = sameAsReference && identical (output, referenceOutput, c.channels);

            if (b >= 80)
            {
                outputSquares += std::pow (rmsOf (output, c.channels), 2.0);
                referenceSquares += std::pow (rmsOf (referenceOutput, c.channels), 2.0);
            }
        }

        const auto drop = decibels (std::sqrt (outputSquares / referenceSquares));

        if (c.keys)
        {
            EXPECT_LT (control (*processor), 0.5) << c.what << ": the Control meter shows gain reduction";
            EXPECT_LT (drop, -6.0) << c.what << ": the loud side chain turns the quiet input down";
            EXPECT_NEAR (control (*reference), 1.0, 2.0e-3) << c.what;
        }
        else
        {
            EXPECT_TRUE (sameAsReference) << c.what << ": the side chain must not reach the detectors";
            EXPECT_NEAR (control (*processor), 1.0, 2.0e-3) << c.what;
        }
    }
}

//==============================================================================
TEST (ControlMeter, ReadsOneAtRestAndTheLevelDropOfASteadyToneUnderCompression)
{
    // At rest the gain element sits at its rest gain: the meter reads 1. Under compression the
    // meter is the mean gain relative to rest, which for a steady tone is exactly how much the
    // output falls short of rising with the input: a tone 40 dB louder that comes out 30 dB
    // louder has 10 dB of gain reduction, and the meter must say so.
    struct Case
    {
        int program;
        int factor;
    };

    for (const auto c : { Case { 0, 1 }, Case { 3, 1 }, Case { 3, 4 }, Case { 9, 1 }, Case { 9, 16 } })
    {
        double outputLevels[2] {}, meters[2] {};
        const float amplitudes[2] = { 0.005f, 0.5f };

        for (int k = 0; k < 2; ++k)
        {
            auto processor = makePrepared (vst3, 2, false, rate, blockSize);
            processor->setCurrentProgram (c.program);
            processor->setParameter (ParameterIndex::mix, 1.0f); // the whole output through the gain element
            processor->setOversamplingFactor (c.factor);

            double squares = 0.0;

            for (int b = 0; b < 250; ++b)
            {
                const auto output = process (*processor, sineBlock (2, blockSize, 1000.0, rate, amplitudes[k], b * blockSize));

                if (k == 0)
                {
                    ASSERT_NEAR (control (*processor), 1.0, 2.0e-3) << "program " << c.program << ", block " << b << ": at rest";
                }

                if (b >= 200)
                    squares += std::pow (rmsOf (output, 2), 2.0);
            }

            outputLevels[k] = std::sqrt (squares / 50.0);
            meters[k] = control (*processor);
        }

        const auto what = "program " + std::to_string (c.program) + " at factor " + std::to_string (c.factor);
        const auto measuredDrop = decibels ((outputLevels[1] / outputLevels[0]) / (amplitudes[1] / amplitudes[0]));

        EXPECT_LT (meters[1], 0.5) << what << ": the loud tone is compressed by more than 6 dB";
        EXPECT_NEAR (decibels (meters[1] / meters[0]), measuredDrop, 0.1) << what;
    }
}

TEST (ControlMeter, MovesBackTowardOneUnderBothBypassesInRealTimeAtEveryFactor)
{
    // After hard compression the audio is bypassed, by the plug-in's own Bypass (once its
    // crossfade is over) or by the host's. The audio passes unprocessed (as late as the latency
    // reported), but the detectors recover as if the input were silent and the meter follows
    // them, at the speed of the circuit's recovery whatever the oversampling factor.
    for (const auto hostBypass : { false, true })
    {
        double afterHalfASecond[2] {};
        const int factors[2] = { 1, 16 };

        for (int f = 0; f < 2; ++f)
        {
            const auto what = juce::String (hostBypass ? "host bypass" : "own bypass") + " at factor " + juce::String (factors[f]);
            auto processor = makePrepared (vst3, 2, false, rate, blockSize);
            processor->setCurrentProgram (3);
            processor->setOversamplingFactor (factors[f]);

            juce::int64 position = 0;

            for (int b = 0; b < 100; ++b, position += blockSize)
                process (*processor, sineBlock (2, blockSize, 150.0, rate, 0.7f, position));

            ASSERT_LT (control (*processor), 0.3) << what;

            if (! hostBypass)
            {
                processor->setParameter (ParameterIndex::bypass, 1.0f);

                for (int b = 0; b < 10; ++b, position += blockSize)
                    process (*processor, sineBlock (2, blockSize, 150.0, rate, 0.7f, position));
            }

            auto previous = control (*processor);
            ASSERT_LT (previous, 0.3) << what;

            for (int b = 0; b < 300; ++b, position += blockSize)
            {
                const auto input = sineBlock (2, blockSize, 150.0, rate, 0.7f, position);
                const auto output = hostBypass ? processBypassed (*processor, input) : process (*processor, input);
                const auto latency = processor->getLatencySamples();
                ASSERT_TRUE (identical (output, sineBlock (2, blockSize, 150.0, rate, 0.7f, position - latency))) << what << ": the audio passes unprocessed";

                // The limiter's fast pre-detector still charges its hold capacitor for a moment
                // after the audio stops reaching it; from then on the meter only rises.
                if (b >= 15)
                {
                    ASSERT_GE (control (*processor), previous) << what << ", block " << b << ": recovering";
                }

                ASSERT_EQ (processor->getMeterLevel(), control (*processor)) << what << ": the meter shows it";
                previous = control (*processor);

                if (b == 46)
                    afterHalfASecond[f] = previous;
            }

            EXPECT_GT (previous, 0.99) << what << ": back at rest after 3 seconds";
        }

        EXPECT_NEAR (afterHalfASecond[1], afterHalfASecond[0], 0.03)
            << (hostBypass ? "host" : "own") << " bypass: 16x oversampling recovers as fast as the host rate";
        EXPECT_GT (afterHalfASecond[0], 0.4) << "half a second takes the meter well on its way back";
    }
}
