// The bypassed and crossfaded audio keeps the latency the processor reports: with oversampling the
// host delays every other track by 52 samples, so the dry signal must come out that late too, in
// the plug-in's own bypass, its crossfades and the host's bypass alike, and at the host rate
// exactly as before (no delay at all).

#include "ProcessorTestSupport.h"

#include <algorithm>
#include <random>
#include <vector>

using namespace ProcessorTestSupport;

namespace
{
constexpr double rate = 48000.0;
constexpr int preparedBlock = 512;

/** Block lengths a host may send in turn: odd ones, single samples, empty blocks, blocks shorter
    and longer than the latency. */
const std::vector<int> blockLengths { 512, 37, 0, 1, 51, 52, 53, 480, 7, 511, 0, 104, 64 };

/** A stereo noise stream, different in each channel, with room for every test's blocks. */
const std::vector<std::vector<float>>& stream()
{
    static const auto samples = []
    {
        std::vector<std::vector<float>> channels (2, std::vector<float> (48000 * 3));
        std::mt19937 random (2718);
        std::uniform_real_distribution<float> uniform (-0.9f, 0.9f);

        for (auto& channel : channels)
            for (auto& s : channel)
                s = uniform (random);

        return channels;
    }();

    return samples;
}

/** The stream's block [start, start + n). */
juce::AudioBuffer<float> streamBlock (juce::int64 start, int n)
{
    juce::AudioBuffer<float> block (2, n);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            block.setSample (c, i, stream()[(size_t) c][(size_t) (start + i)]);

    return block;
}

/** Stream sample `index` delayed by `latency` from a line that started empty at `origin`. */
float delayedStream (int channel, juce::int64 index, int latency, juce::int64 origin = 0)
{
    return index - latency < origin ? 0.0f : stream()[(size_t) channel][(size_t) (index - latency)];
}

/** A stereo processor at 48 kHz for 512-sample blocks, at an oversampling factor, prepared. */
std::unique_ptr<OrvaneK77RAudioProcessor> makeAt (int factor, bool pluginBypass)
{
    auto processor = OrvaneK77RAudioProcessor::create (vst3);
    EXPECT_TRUE (processor->setBusesLayout (OrvaneK77RAudioProcessor::layoutFor (2, false)));
    processor->setCurrentProgram (3); // "Drums Crush": compressor and limiter both at work
    processor->setOversamplingFactor (factor);

    // Set before the preparation, which completes the crossfade: fully bypassed from the start.
    if (pluginBypass)
        processor->setParameter (ParameterIndex::bypass, 1.0f);

    processor->prepareToPlay (rate, preparedBlock);
    return processor;
}

enum class Path
{
    processed,
    hostBypass
};

/** Runs one block of the stream through a path and returns it. */
juce::AudioBuffer<float> run (OrvaneK77RAudioProcessor& processor, Path path, juce::int64 start, int n)
{
    const auto input = streamBlock (start, n);
    return path == Path::hostBypass ? processBypassed (processor, input) : process (processor, input);
}

/** The first sample of a block that is not the stream delayed from `origin` on, or -1. */
int firstSampleOffTheDelayedStream (const juce::AudioBuffer<float>& block, juce::int64 start, int latency, juce::int64 origin = 0)
{
    for (int i = 0; i < block.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            if (block.getSample (c, i) != delayedStream (c, start + i, latency, origin))
                return i;

    return -1;
}
} // namespace

//==============================================================================
TEST (BypassLatency, BypassedAudioIsTheInputDelayedByTheReportedLatency)
{
    // Both bypasses at the host rate, at the menu's lowest and highest factors and at a factor
    // only a saved state or user default gives: every sample, bit for bit, over blocks of every
    // length.
    for (const auto factor : { 1, 2, 3, 16 })
    {
        for (const auto path : { Path::processed, Path::hostBypass })
        {
            const auto what = juce::String (path == Path::processed ? "the plug-in's Bypass" : "the host's bypass") + " at factor " + juce::String (factor);
            auto processor = makeAt (factor, path == Path::processed);
            const auto latency = processor->getLatencySamples();
            ASSERT_EQ (latency, factor == 1 ? 0 : 52) << what;

            juce::int64 position = 0;

            for (int round = 0; round < 3; ++round)
            {
                for (const auto n : blockLengths)
                {
                    const auto output = run (*processor, path, position, n);
                    ASSERT_EQ (firstSampleOffTheDelayedStream (output, position, latency), -1)
                        << what << ": block of " << n << " at " << position;
                    position += n;
                }
            }
        }
    }
}

TEST (BypassLatency, DryLineRunsInEveryBranchSoThatASwitchFindsTheRightAudio)
{
    // One session moves between every branch at a factor that reports 52 samples: processed,
    // the host's bypass, the plug-in's crossfade into its bypass and the fully bypassed branch,
    // the host's bypass over it, and the crossfade back. Wherever the audio is dry it is the
    // stream of the whole session 52 samples late, so the line must have taken in every block.
    for (const auto factor : { 2, 16 })
    {
        auto processor = makeAt (factor, false);
        juce::int64 position = 0;
        size_t lengthIndex = 0;

        const auto blocks = [&] (Path path, int count, bool expectDry)
        {
            for (int b = 0; b < count; ++b)
            {
                const auto n = blockLengths[lengthIndex++ % blockLengths.size()];
                const auto output = run (*processor, path, position, n);

                if (expectDry)
                {
                    ASSERT_EQ (firstSampleOffTheDelayedStream (output, position, 52), -1)
                        << "factor " << factor << ", block of " << n << " at " << position;
                }

                position += n;
            }
        };

        blocks (Path::processed, 12, false);
        blocks (Path::hostBypass, 6, true);
        blocks (Path::processed, 9, false);

        // The crossfade into the plug-in's bypass lasts 4800 samples, far fewer than 40 blocks.
        processor->setParameter (ParameterIndex::bypass, 1.0f);
        blocks (Path::processed, 40, false);
        blocks (Path::processed, 8, true);
        blocks (Path::hostBypass, 5, true);
        blocks (Path::processed, 8, true);

        processor->setParameter (ParameterIndex::bypass, 0.0f);
        blocks (Path::processed, 40, false);
        blocks (Path::hostBypass, 4, true);
    }
}

TEST (BypassLatency, CrossfadeMixesTheProcessedAudioWithTheDelayedInput)
{
    // Two processors get the same stream; one of them crossfades toward its bypass and, half-way,
    // back (so that its models never leave the stream the other one runs). In every crossfaded
    // sample its output is (1 - r) x the other's output + r x the input delayed by the latency,
    // with r the ramp's value, bit for bit. At the host rate the delay is 0: the mix of the
    // processed audio with the raw input that the chain has always made.
    for (const auto factor : { 1, 2, 16 })
    {
        auto switching = makeAt (factor, false);
        auto processed = makeAt (factor, false);
        const auto latency = switching->getLatencySamples();

        // The bypass ramp as the chain runs it: a tenth of a second at the rate of preparation.
        LinearRamp ramp { 0, 0, 0.0, 0.0, 0.0 };
        ramp.snap (rate);

        juce::int64 position = 0;
        size_t lengthIndex = 0;
        int crossfadedSamples = 0;
        float highestRamp = 0.0f;

        for (const auto& [target, numBlocks] : { std::pair (1.0, 18), std::pair (0.0, 45) })
        {
            switching->setParameter (ParameterIndex::bypass, (float) target);
            ramp.setTarget (target);

            for (int b = 0; b < numBlocks; ++b)
            {
                const auto n = blockLengths[lengthIndex++ % blockLengths.size()];
                const auto remaining = ramp.remaining;
                std::vector<float> rampRow ((size_t) n + 1);
                ramp.run (rampRow.data(), n);

                const auto output = run (*switching, Path::processed, position, n);
                const auto reference = run (*processed, Path::processed, position, n);

                for (int i = 0; i < n && remaining > 0; ++i)
                {
                    const auto r = rampRow[(size_t) i];
                    highestRamp = std::max (highestRamp, r);

                    for (int c = 0; c < 2; ++c)
                    {
                        const auto expected = reference.getSample (c, i) * (1.0f - r) + delayedStream (c, position + i, latency) * r;
                        ASSERT_EQ (output.getSample (c, i), expected)
                            << "factor " << factor << ", toward " << target << ", channel " << c << ", sample " << position + i << ", ramp " << r;
                    }

                    ++crossfadedSamples;
                }

                position += n;
            }
        }

        EXPECT_EQ (ramp.remaining, 0) << "the crossfade back ran to its end at factor " << factor;
        EXPECT_GT (crossfadedSamples, 4800) << "factor " << factor;
        EXPECT_GT (highestRamp, 0.4f) << "the dry share grew large enough to be heard at factor " << factor;
    }
}

TEST (BypassLatency, FactorChangeOrPreparationRestartsTheDryLine)
{
    // A new factor brings a new latency (or at least processed audio that starts afresh): the
    // line starts empty at the new length, whichever bypass is on. The host's bypass follows the
    // factor chosen at once, as the latency the host is told does; the plug-in's own bypass
    // follows it where block processing takes the new models up. A preparation restarts it too.
    for (const auto path : { Path::processed, Path::hostBypass })
    {
        const auto what = juce::String (path == Path::processed ? "the plug-in's Bypass" : "the host's bypass");
        auto processor = makeAt (2, path == Path::processed);
        juce::int64 position = 0;
        juce::int64 origin = 0;
        size_t lengthIndex = 0;

        const auto expectDelayedFrom = [&] (int latency, int count, const char* step)
        {
            for (int b = 0; b < count; ++b)
            {
                const auto n = blockLengths[lengthIndex++ % blockLengths.size()];
                const auto output = run (*processor, path, position, n);
                ASSERT_EQ (firstSampleOffTheDelayedStream (output, position, latency, origin), -1)
                    << what << ", " << step << ": block of " << n << " at " << position;
                position += n;
            }
        };

        expectDelayedFrom (52, 20, "factor 2");

        for (const auto factor : { 4, 1, 16, 3 })
        {
            processor->setOversamplingFactor (factor);
            origin = position;
            expectDelayedFrom (OrvaneK77RAudioProcessor::latencyForFactor (factor), 20, ("factor " + std::to_string (factor)).c_str());
        }

        processor->prepareToPlay (rate, preparedBlock);
        origin = position;
        expectDelayedFrom (52, 20, "prepared again");
    }
}

TEST (BypassLatency, ProcessedPathIsFiftyTwoSamplesBehindTheHostRatePathAtEveryFactor)
{
    // What the dry line must match: with neither detector at work the processed path at each
    // factor from 2 to 16 (the menu's and the ones a saved state or user default may give) is the
    // host-rate path 52 samples later. Its impulse response against the host-rate output, by
    // cross-correlation of a second of noise, peaks at a lag of 52; the parabola through the peak
    // puts it within a hundredth of a sample of 52 (about 52.003 measured at every factor).
    constexpr int length = 48000;
    constexpr int settle = 4800;

    const auto render = [] (int factor)
    {
        auto processor = OrvaneK77RAudioProcessor::create (vst3);
        EXPECT_TRUE (processor->setBusesLayout (OrvaneK77RAudioProcessor::layoutFor (1, false)));
        processor->setParameter (ParameterIndex::compress, 0.0f);
        processor->setParameter (ParameterIndex::limit, 0.0f);
        processor->setParameter (ParameterIndex::gain, 0.0f);
        processor->setOversamplingFactor (factor);
        processor->prepareToPlay (rate, preparedBlock);

        std::vector<float> output;
        std::mt19937 random (31);
        std::normal_distribution<float> noise (0.0f, 0.01f);

        for (int position = 0; position < length; position += preparedBlock)
        {
            juce::AudioBuffer<float> block (1, preparedBlock);

            for (int i = 0; i < preparedBlock; ++i)
                block.setSample (0, i, noise (random));

            const auto processed = process (*processor, block);
            output.insert (output.end(), processed.getReadPointer (0), processed.getReadPointer (0) + preparedBlock);
        }

        return output;
    };

    const auto hostRate = render (1);

    for (int factor = 2; factor <= 16; ++factor)
    {
        const auto oversampled = render (factor);
        std::vector<double> correlation (80);

        for (size_t lag = 0; lag < correlation.size(); ++lag)
            for (size_t i = settle; i < (size_t) length; ++i)
                correlation[lag] += (double) oversampled[i] * (double) hostRate[i - lag];

        const auto peak = (size_t) (std::max_element (correlation.begin() + 1, correlation.end() - 1) - correlation.begin());
        const auto before = correlation[peak - 1], at = correlation[peak], after = correlation[peak + 1];
        const auto fractional = (double) peak + 0.5 * (before - after) / (before - 2.0 * at + after);

        EXPECT_EQ ((int) peak, OrvaneK77RAudioProcessor::latencyForFactor (factor)) << "factor " << factor;
        EXPECT_NEAR (fractional, 52.0, 0.01) << "factor " << factor;
    }
}
