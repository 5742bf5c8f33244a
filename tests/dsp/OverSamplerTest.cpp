#include "OverSampler.h"

#include "AllocationCounter.h"
#include "FilterTestSupport.h"
#include "SimdTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

using Channel = TQR::MultiRateFIRIPPResamplerChannel;
using Oversampler = TQR::OverSampler<Channel>;

using namespace FilterTestSupport;

namespace
{
    // Every factor the menus offer, and 3, which a hand-edited user setting can give.
    const int allFactors[] = { 2, 3, 4, 8, 16 };
    const int menuFactors[] = { 2, 4, 8, 16 };

    std::vector<float> noise (int length, unsigned seed)
    {
        return uniformNoise ((std::size_t) length, 1.0f, seed);
    }

    std::vector<float> sine (int length, double cyclesPerSample, double amplitude = 1.0)
    {
        std::vector<float> signal ((std::size_t) length);

        for (int i = 0; i < length; ++i)
            signal[(std::size_t) i] = (float) (amplitude * std::sin (2.0 * pi * cyclesPerSample * i));

        return signal;
    }

    // Block lengths that cross the channel's internal stretches at odd places.
    const std::vector<int> oddSplit { 1, 2, 255, 256, 257, 3, 100, 511, 13 };

    // Runs interpolate over the host signal in blocks of the given lengths (cycled until the
    // signal is used up) and returns the oversampled signal.
    std::vector<float> interpolateInBlocks (Channel& channel, const std::vector<float>& host, const std::vector<int>& blocks)
    {
        const auto factor = channel.getFactor();
        std::vector<float> out (host.size() * (std::size_t) factor);
        std::size_t done = 0;

        for (std::size_t b = 0; done < host.size(); ++b)
        {
            const auto n = std::min ((std::size_t) blocks[b % blocks.size()], host.size() - done);
            channel.interpolate (host.data() + done, out.data() + done * (std::size_t) factor, (int) n);
            done += n;
        }

        return out;
    }

    // Runs decimate over the oversampled signal; blocks are counted in host samples.
    std::vector<float> decimateInBlocks (Channel& channel, const std::vector<float>& oversampled, const std::vector<int>& blocks)
    {
        const auto factor = (std::size_t) channel.getFactor();
        const auto hostLength = oversampled.size() / factor;
        std::vector<float> out (hostLength);
        std::size_t done = 0;

        for (std::size_t b = 0; done < hostLength; ++b)
        {
            const auto n = std::min ((std::size_t) blocks[b % blocks.size()], hostLength - done);
            channel.decimate (oversampled.data() + done * factor, out.data() + done, (int) n);
            done += n;
        }

        return out;
    }

    std::vector<float> upAndDown (int factor, const std::vector<float>& host, const std::vector<int>& blocks = { 512 })
    {
        Channel channel (factor);
        const auto up = interpolateInBlocks (channel, host, blocks);
        return decimateInBlocks (channel, up, blocks);
    }

    // The slow, obvious interpolator: each host sample times the factor at position 1 of its
    // group of F, zeros elsewhere, then the full convolution with the taps, in double.
    std::vector<double> referenceInterpolate (const std::vector<float>& taps, int factor, const std::vector<float>& host)
    {
        const auto length = host.size() * (std::size_t) factor;
        std::vector<double> stuffed (length, 0.0);

        for (std::size_t m = 0; m < host.size(); ++m)
            stuffed[m * (std::size_t) factor + 1] = (double) (host[m] * (float) factor);

        std::vector<double> out (length, 0.0);

        for (std::size_t k = 0; k < length; ++k)
            for (std::size_t t = 0; t < taps.size() && t <= k; ++t)
                out[k] += (double) taps[t] * stuffed[k - t];

        return out;
    }

    // The slow, obvious decimator: the full convolution with the taps, then every F-th output
    // starting with the first.
    std::vector<double> referenceDecimate (const std::vector<float>& taps, int factor, const std::vector<float>& oversampled)
    {
        std::vector<double> out (oversampled.size() / (std::size_t) factor, 0.0);

        for (std::size_t m = 0; m < out.size(); ++m)
        {
            const auto k = m * (std::size_t) factor;

            for (std::size_t t = 0; t < taps.size() && t <= k; ++t)
                out[m] += (double) taps[t] * (double) oversampled[k - t];
        }

        return out;
    }

    // The filters' sums exactly as the class computes them, one plain loop per lane: the
    // interpolator's outputs in four lanes, (l0 + l2) + (l1 + l3); the decimator's in sixteen,
    // with four-lane steps into lanes 0 to 3 where the taps do not fill a last sixteen, folded
    // 8 into 0, 4 into 0, then (l0 + l2) + (l1 + l3).
    std::vector<float> laneOrderInterpolate (const std::vector<float>& taps, int factor, const std::vector<float>& host)
    {
        const int perPhase = Channel::tapsPerPhase;
        std::vector<float> scaled ((std::size_t) perPhase + host.size(), 0.0f);

        for (std::size_t m = 0; m < host.size(); ++m)
            scaled[(std::size_t) perPhase + m] = host[m] * (float) factor;

        std::vector<float> out (host.size() * (std::size_t) factor);

        for (std::size_t m = 0; m < host.size(); ++m)
        {
            for (int phase = 0; phase < factor; ++phase)
            {
                // Tap (phase - 1 mod F) + qF meets host sample m - q (m - 1 - q for phase 0).
                const auto firstTap = (phase + factor - 1) % factor;
                const auto oldest = m + (phase == 0 ? 0 : 1);
                float lanes[4] = {};

                for (int i = 0; i < perPhase; ++i)
                    lanes[i % 4] += taps[(std::size_t) (firstTap + (perPhase - 1 - i) * factor)] * scaled[oldest + (std::size_t) i];

                out[m * (std::size_t) factor + (std::size_t) phase] = (lanes[0] + lanes[2]) + (lanes[1] + lanes[3]);
            }
        }

        return out;
    }

    std::vector<float> laneOrderDecimate (const std::vector<float>& taps, int factor, const std::vector<float>& oversampled)
    {
        const auto numTaps = (int) taps.size();
        std::vector<float> padded ((std::size_t) (numTaps - 1), 0.0f);
        padded.insert (padded.end(), oversampled.begin(), oversampled.end());

        std::vector<float> out (oversampled.size() / (std::size_t) factor);

        for (std::size_t m = 0; m < out.size(); ++m)
        {
            const float* window = padded.data() + m * (std::size_t) factor;
            float lanes[16] = {};
            int i = 0;

            for (; i + 16 <= numTaps; i += 16)
                for (int k = 0; k < 16; ++k)
                    lanes[k] += taps[(std::size_t) (numTaps - 1 - (i + k))] * window[i + k];

            for (; i < numTaps; i += 4)
                for (int k = 0; k < 4; ++k)
                    lanes[k] += taps[(std::size_t) (numTaps - 1 - (i + k))] * window[i + k];

            for (int k = 0; k < 8; ++k)
                lanes[k] += lanes[k + 8];

            for (int k = 0; k < 4; ++k)
                lanes[k] += lanes[k + 4];

            out[m] = (lanes[0] + lanes[2]) + (lanes[1] + lanes[3]);
        }

        return out;
    }

    // Infinities of both signs, a NaN and the extremes of the float range, scattered in noise.
    std::vector<float> noiseWithSpecialValues (int length, unsigned seed)
    {
        auto signal = noise (length, seed);
        const float specials[] = { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                   std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::max(),
                                   -std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min() };

        for (std::size_t k = 0; k < std::size (specials); ++k)
            signal[(std::size_t) length / 3 + k * 37] = specials[k];

        return signal;
    }

    // |H (f)| of a tap row, f in cycles per sample.
    double magnitude (const std::vector<float>& taps, double f)
    {
        return std::abs (spectrumAt (taps, 2.0 * pi * f));
    }

    // Amplitude of the component at f cycles per sample, over a stretch holding a whole number of
    // its periods (so that no window is needed).
    double amplitudeAt (const std::vector<float>& signal, std::size_t start, std::size_t length, double f)
    {
        const std::vector<float> stretch (signal.begin() + (long) start, signal.begin() + (long) (start + length));
        return 2.0 * std::abs (spectrumAt (stretch, 2.0 * pi * f)) / (double) length;
    }

    // The largest difference between the filter's float output and a reference in double.
    double worstDifference (const std::vector<float>& output, const std::vector<double>& reference)
    {
        double worst = 0.0;

        for (std::size_t k = 0; k < output.size(); ++k)
            worst = std::max (worst, std::abs ((double) output[k] - reference[k]));

        return worst;
    }
}

//==============================================================================
TEST (OverSampler, PrepareBuildsChannelsOnlyForFactorTwoAndUpWithChannels)
{
    struct Case
    {
        int numChannels;
        int factor;
        int expectedChannels;
    };

    const Case cases[] = {
        { 3, 1, 0 },  // factor 1: callers copy, no channels
        { 0, 2, 0 },  // no channels, but the factor is kept
        { -1, 4, 0 },
        { 2, 2, 2 },
        { 4, 16, 4 }, // stereo main and stereo side chain
        { 1, 3, 1 },  // a hand-edited user setting of 3
    };

    for (const auto& c : cases)
    {
        Oversampler oversampler;
        EXPECT_EQ (oversampler.getFactor(), 1);

        oversampler.prepare (2, 8); // a previous preparation is always discarded
        oversampler.prepare (c.numChannels, c.factor);

        EXPECT_EQ (oversampler.getFactor(), c.factor) << c.numChannels << " channels, factor " << c.factor;
        ASSERT_EQ (oversampler.getNumChannels(), c.expectedChannels) << c.numChannels << " channels, factor " << c.factor;

        for (int i = 0; i < oversampler.getNumChannels(); ++i)
        {
            EXPECT_EQ (oversampler.getChannel (i).getFactor(), c.factor);
            EXPECT_EQ (oversampler.getChannel (i).getNumTaps(), 52 * c.factor);
        }
    }
}

TEST (OverSampler, DesignLengthsAndCutoffs)
{
    struct Case
    {
        int factor;
        int numTaps;
        double cutoff; // cycles per oversampled sample, as the menus' factors give it
    };

    const Case cases[] = {
        { 2, 104, 0.2308 },
        { 4, 208, 0.1154 },
        { 8, 416, 0.0577 },
        { 16, 832, 0.0288 },
    };

    for (const auto& c : cases)
    {
        const Channel channel (c.factor);
        EXPECT_EQ (channel.getNumTaps(), c.numTaps);
        EXPECT_EQ ((int) channel.getTaps().size(), c.numTaps);
        EXPECT_NEAR (Channel::cutoffForFactor (c.factor), c.cutoff, 1.0e-4) << "factor " << c.factor;
        EXPECT_NEAR (Channel::cutoffForFactor (c.factor), 6.0 / (13.0 * c.factor), 1.0e-16);
        // 0.4615 x the host rate whatever the factor.
        EXPECT_NEAR (Channel::cutoffForFactor (c.factor) * c.factor, 0.4615, 1.0e-4);
    }
}

TEST (OverSampler, DesignIsTheNormalisedHammingWindowedSinc)
{
    for (auto factor : allFactors)
    {
        const Channel channel (factor);
        const auto numTaps = channel.getNumTaps();
        const auto cutoff = Channel::cutoffForFactor (factor);
        const auto design = Channel::designLowPass (numTaps, cutoff);
        const auto& taps = channel.getTaps();

        // The textbook formula, every tap on its own.
        std::vector<double> expected ((std::size_t) numTaps);

        for (int n = 0; n < numTaps; ++n)
        {
            const auto t = 2.0 * cutoff * (n - 0.5 * (numTaps - 1));
            const auto window = 0.54 - 0.46 * std::cos (2.0 * pi * n / (numTaps - 1));
            expected[(std::size_t) n] = 2.0 * cutoff * std::sin (pi * t) / (pi * t) * window;
        }

        const auto expectedSum = std::accumulate (expected.begin(), expected.end(), 0.0);

        for (int n = 0; n < numTaps; ++n)
        {
            const auto i = (std::size_t) n;
            EXPECT_NEAR (design[i], expected[i] / expectedSum, 1.0e-15) << "factor " << factor << ", tap " << n;
            EXPECT_EQ (taps[i], (float) design[i]) << "factor " << factor << ", tap " << n;
            EXPECT_EQ (taps[i], taps[(std::size_t) (numTaps - 1 - n)]) << "not symmetric: factor " << factor << ", tap " << n;
        }

        EXPECT_NEAR (std::accumulate (design.begin(), design.end(), 0.0), 1.0, 1.0e-14) << "factor " << factor;
        EXPECT_NEAR (std::accumulate (taps.begin(), taps.end(), 0.0), 1.0, 1.0e-6) << "factor " << factor;
    }
}

// What the design gives, measured from the float taps (figures for the menus' factors within
// 0.01 dB of each other): flat to ±0.02 dB up to 0.4 x the host rate, -2.9 dB at 20 kHz of
// 44.1 kHz, -6.02 dB at the cut-off 0.4615, -53 dB at the host's Nyquist frequency and at
// least 59 dB down from 0.5385 x the host rate (the mirror of the cut-off) upwards.
TEST (OverSampler, DesignFrequencyResponse)
{
    for (auto factor : allFactors)
    {
        const Channel channel (factor);
        const auto& taps = channel.getTaps();
        const auto at = [&] (double hostRelative) { return toDecibels (magnitude (taps, hostRelative / factor)); };

        double passMin = 0.0, passMax = -100.0;

        for (double f = 0.0; f <= 0.4; f += 0.001)
        {
            passMin = std::min (passMin, at (f));
            passMax = std::max (passMax, at (f));
        }

        EXPECT_GT (passMin, -0.01) << "factor " << factor;
        EXPECT_LT (passMax, 0.025) << "factor " << factor;
        EXPECT_NEAR (at (20000.0 / 44100.0), -2.9, 0.05) << "factor " << factor;
        EXPECT_NEAR (at (6.0 / 13.0), -6.02, 0.01) << "factor " << factor;
        EXPECT_LT (at (0.5), -53.0) << "factor " << factor;

        double stopMax = -300.0;

        for (double f = 1.0 - 6.0 / 13.0; f <= 0.5 * factor; f += 0.0005)
            stopMax = std::max (stopMax, at (f));

        EXPECT_LT (stopMax, -58.9) << "factor " << factor;
    }
}

//==============================================================================
TEST (OverSampler, InterpolateMatchesZeroStuffingAndFullConvolution)
{
    const auto host = noise (700, 11);

    for (auto factor : allFactors)
    {
        Channel channel (factor);
        const auto fast = interpolateInBlocks (channel, host, oddSplit);

        // Float sums of 52 products of unit-size values.
        EXPECT_LT (worstDifference (fast, referenceInterpolate (channel.getTaps(), factor, host)), 2.0e-6) << "factor " << factor;
    }
}

TEST (OverSampler, DecimateMatchesFullConvolutionKeepingEveryFactorthOutput)
{
    for (auto factor : allFactors)
    {
        const auto oversampled = noise (700 * factor, 12);
        Channel channel (factor);
        const auto fast = decimateInBlocks (channel, oversampled, oddSplit);

        // Float sums of up to 832 products of unit-size values.
        EXPECT_LT (worstDifference (fast, referenceDecimate (channel.getTaps(), factor, oversampled)), 2.0e-6) << "factor " << factor;
    }
}

// Both builds (SSE2 and, where the host has it, AVX2) must give the documented sums exactly, at
// every factor (odd factors leave the interpolator's last phase pair half empty, and most leave
// the decimator a last group of fewer than sixteen taps), across the stretch boundaries.
TEST (OverSampler, EveryBuildGivesTheDocumentedSumsBitForBit)
{
    const auto host = noise (1100, 21);

    for (auto level : availableSimdLevels())
    {
        const ScopedSimdLevel scoped (level);

        for (int factor = 2; factor <= 16; ++factor)
        {
            const auto oversampled = noise (1100 * factor, 22);

            Channel channel (factor);
            EXPECT_EQ (interpolateInBlocks (channel, host, oddSplit), laneOrderInterpolate (channel.getTaps(), factor, host))
                << simdLevelName (level) << ", factor " << factor;
            EXPECT_EQ (decimateInBlocks (channel, oversampled, oddSplit), laneOrderDecimate (channel.getTaps(), factor, oversampled))
                << simdLevelName (level) << ", factor " << factor;
        }
    }
}

TEST (OverSampler, EveryBuildCarriesInfinitiesAndNaNAsTheDocumentedSums)
{
    const auto host = noiseWithSpecialValues (600, 23);

    for (auto level : availableSimdLevels())
    {
        const ScopedSimdLevel scoped (level);

        for (auto factor : allFactors)
        {
            const auto oversampled = noiseWithSpecialValues (600 * factor, 24);

            Channel channel (factor);
            EXPECT_TRUE (sameBitsOrBothNaN (interpolateInBlocks (channel, host, oddSplit), laneOrderInterpolate (channel.getTaps(), factor, host)))
                << simdLevelName (level) << ", factor " << factor;
            EXPECT_TRUE (sameBitsOrBothNaN (decimateInBlocks (channel, oversampled, oddSplit), laneOrderDecimate (channel.getTaps(), factor, oversampled)))
                << simdLevelName (level) << ", factor " << factor;
        }
    }
}

// The filter memory carries across blocks exactly: however a signal is cut into blocks (blocks of
// 1 included), the output is bit for bit the same.
TEST (OverSampler, BlockSplitsGiveIdenticalResults)
{
    // Empty blocks in between must change nothing.
    const std::vector<std::vector<int>> splits { { 1 }, { 2 }, oddSplit, { 0, 3, 0, 250 }, { 4096 } };

    for (auto factor : allFactors)
    {
        const auto host = noise (1100, 13);
        const auto oversampled = noise (1100 * factor, 14);

        Channel wholeChannel (factor);
        const auto upWhole = interpolateInBlocks (wholeChannel, host, { 1100 });
        const auto downWhole = decimateInBlocks (wholeChannel, oversampled, { 1100 });

        for (const auto& split : splits)
        {
            Channel channel (factor);
            EXPECT_EQ (interpolateInBlocks (channel, host, split), upWhole) << "interpolate, factor " << factor << ", first block " << split[0];
            EXPECT_EQ (decimateInBlocks (channel, oversampled, split), downWhole) << "decimate, factor " << factor << ", first block " << split[0];
        }
    }
}

//==============================================================================
TEST (OverSampler, ImpulseComesBackAsSymmetricPulseCentredFiftyTwoSamplesLater)
{
    for (auto factor : allFactors)
    {
        for (int k : { 0, 10, 300 })
        {
            std::vector<float> host (600, 0.0f);
            host[(std::size_t) k] = 1.0f;

            const auto out = upAndDown (factor, host, oddSplit);
            const auto centre = (std::size_t) (k + Channel::latencySamples);
            const auto peak = std::max_element (out.begin(), out.end()) - out.begin();

            EXPECT_EQ ((std::size_t) peak, centre) << "factor " << factor << ", impulse at " << k;

            // Both filters meet at the centre tap to tap: F x the sum of the squared taps.
            const Channel channel (factor);
            double centreGain = 0.0;

            for (auto tap : channel.getTaps())
                centreGain += (double) tap * tap;

            EXPECT_NEAR (out[centre], factor * centreGain, 1.0e-6) << "factor " << factor;

            for (std::size_t d = 1; d <= std::min<std::size_t> (60, centre); ++d)
                EXPECT_NEAR (out[centre + d], out[centre - d], 1.0e-7) << "factor " << factor << ", impulse at " << k << ", offset " << d;

            // Nothing before the filters could have reached it.
            for (std::size_t i = 0; i < (std::size_t) k; ++i)
                EXPECT_EQ (out[i], 0.0f) << "factor " << factor;
        }
    }
}

TEST (OverSampler, ConstantComesBackUnchangedOnceSettled)
{
    for (auto factor : allFactors)
    {
        for (float level : { 1.0f, -0.25f })
        {
            const std::vector<float> host (400, level);
            const auto out = upAndDown (factor, host, oddSplit);

            for (std::size_t i = 2 * Channel::latencySamples + 1; i < out.size(); ++i)
                ASSERT_NEAR (out[i], level, 2.0e-6 * std::abs (level)) << "factor " << factor << ", sample " << i;
        }
    }
}

// A 1 kHz sine at 48 kHz comes back exactly 52 samples later: the output is the delayed input
// times a gain, with nothing left over that a fractional delay would leave. The gain is the
// pass band ripple of the two filters at 1 kHz, measured +0.023 to +0.025 dB.
TEST (OverSampler, SineComesBackDelayedByFiftyTwoSamples)
{
    const int length = 48 * 40;
    const double amplitude = 0.5;
    const auto host = sine (length, 1000.0 / 48000.0, amplitude);

    for (auto factor : allFactors)
    {
        const auto out = upAndDown (factor, host);
        const std::size_t settled = 200;
        const std::size_t span = 48 * 30; // whole periods

        double correlation = 0.0, inPower = 0.0;

        for (std::size_t i = settled; i < settled + span; ++i)
        {
            const auto delayed = (double) host[i - Channel::latencySamples];
            correlation += (double) out[i] * delayed;
            inPower += delayed * delayed;
        }

        const auto gain = correlation / inPower;
        double residual = 0.0;

        for (std::size_t i = settled; i < settled + span; ++i)
            residual = std::max (residual, std::abs ((double) out[i] - gain * host[i - Channel::latencySamples]));

        EXPECT_NEAR (toDecibels (gain), 0.024, 0.002) << "factor " << factor;
        EXPECT_LT (residual, 2.0e-6 * amplitude) << "factor " << factor;
    }
}

// Up-sampling must not leave images of the host band in the oversampled signal, and content
// above the cut-off (0.4615 x the host rate) is taken down. Measured at 48 kHz, for every
// factor: tones up to 20 kHz pass within +0.02 dB with their images at least 66 dB down; a
// 22.5 kHz tone comes out 10.3 dB down, a 23.5 kHz tone 37.5 dB down, their images at least
// 60 dB down.
TEST (OverSampler, UpsamplingAttenuatesImagesAndContentAboveTheCutoff)
{
    struct Case
    {
        double hertz;
        double toneMinDb;
        double toneMaxDb;
        double imagesMaxDb;
    };

    const Case cases[] = {
        { 1000.0, 0.0, 0.02, -66.0 },
        { 10000.0, 0.0, 0.02, -66.0 },
        { 20000.0, 0.0, 0.02, -66.0 },
        { 22500.0, -10.5, -10.1, -60.0 },
        { 23500.0, -38.5, -37.3, -60.0 },
    };

    const double hostRate = 48000.0;
    const int settle = 200;
    const int span = 4800; // 10 Hz resolution: every tone and image falls on a bin

    for (auto factor : menuFactors)
    {
        for (const auto& c : cases)
        {
            Channel channel (factor);
            const auto host = sine (settle + span, c.hertz / hostRate);
            const auto up = interpolateInBlocks (channel, host, { 512 });

            const auto start = (std::size_t) (settle * factor);
            const auto length = (std::size_t) (span * factor);
            const auto oversampledRate = hostRate * factor;

            const auto tone = toDecibels (amplitudeAt (up, start, length, c.hertz / oversampledRate));
            EXPECT_GE (tone, c.toneMinDb) << c.hertz << " Hz, factor " << factor;
            EXPECT_LE (tone, c.toneMaxDb) << c.hertz << " Hz, factor " << factor;

            double worstImage = 0.0;

            for (int k = 1; k <= factor / 2; ++k)
            {
                for (double image : { k * hostRate - c.hertz, k * hostRate + c.hertz })
                    if (image < 0.5 * oversampledRate)
                        worstImage = std::max (worstImage, amplitudeAt (up, start, length, image / oversampledRate));
            }

            EXPECT_LE (toDecibels (worstImage), c.imagesMaxDb) << c.hertz << " Hz, factor " << factor;
        }
    }
}

//==============================================================================
TEST (OverSampler, PreparingAgainRestartsFromZeroMemory)
{
    const auto host = noise (300, 15);
    const auto oversampledInput = noise (300 * 4, 16);

    Oversampler oversampler;
    oversampler.prepare (2, 4);

    const auto runBlock = [&] (Channel& channel)
    {
        std::vector<float> up (host.size() * 4), down (host.size());
        channel.interpolate (host.data(), up.data(), (int) host.size());
        channel.decimate (oversampledInput.data(), down.data(), (int) host.size());
        return std::make_pair (up, down);
    };

    const auto first = runBlock (oversampler.getChannel (1));
    runBlock (oversampler.getChannel (1)); // memory now full of signal

    oversampler.prepare (2, 4);
    EXPECT_EQ (runBlock (oversampler.getChannel (1)), first);
}

TEST (OverSampler, ProcessingAllocatesNothing)
{
    for (auto factor : allFactors)
    {
        Oversampler oversampler;
        oversampler.prepare (2, factor);

        const auto host = noise (5000, 17);
        std::vector<float> up (host.size() * (std::size_t) factor);
        std::vector<float> down (host.size());

        const AllocationCounter counter;

        for (int n : { 1, 64, 512, 5000 })
        {
            oversampler.getChannel (0).interpolate (host.data(), up.data(), n);
            oversampler.getChannel (0).decimate (up.data(), down.data(), n);
        }

        EXPECT_EQ (counter.allocations(), 0) << "factor " << factor;
    }
}
