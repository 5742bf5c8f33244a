/*
 * Tests a delay line that delays by the whole part of its setting plus a two-sample linear mix.
 * Output n is x[n − whole − 1] · fraction + x[n − whole − 2] · (1 − fraction), the line is whole +
 * 2 samples long, there is one line per prepared channel, and the write position carries over
 * between blocks. Bad settings are clamped, and unknown channels or released lines leave the block
 * alone.
 */
#include "InterpolatedFractionalDelay.h"
#include "FilterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace FilterTestSupport;

namespace
{
std::vector<float> noise (size_t numSamples, unsigned seed = 5)
{
    return uniformNoise (numSamples, 1.0f, seed);
}

// Samples before the start read as zero, which matches a line that starts empty.
float at (const std::vector<float>& x, long n) { return n < 0 ? 0.0f : x[(size_t) n]; }
} // namespace

TEST (InterpolatedFractionalDelay, DelaysByTheWholePartPlusTwoMinusTheFraction)
{
    struct Case
    {
        double setting;
        int expectedLength;
    };

    // The line length is the whole part plus 2: 0 and 0.4 give 2, 3.25 gives 5 and 10.999 gives
    // 12.
    for (const auto& c : { Case { 0.0, 2 }, Case { 0.4, 2 }, Case { 3.25, 5 }, Case { 10.999, 12 } })
    {
        TQR::InterpolatedFractionalDelay delay;
        delay.prepare (48000.0, 2);
        delay.setDelaySamples (c.setting);

        ASSERT_EQ (delay.getNumLines(), 2);
        ASSERT_EQ (delay.getLineLength(), c.expectedLength) << c.setting;

        const auto whole = (long) c.setting;
        const auto fraction = c.setting - (double) whole;
        const auto x = noise (1000);
        auto y = x;

        // Blocks of odd sizes: the write position carries over.
        long start = 0;

        // The block lengths, including a zero-length block, sum to the 1000 samples, all on
        // channel 1.
        for (int length : { 1, 3, 0, 200, 796 })
        {
            delay.process (y.data() + start, length, 1);
            start += length;
        }

        for (long n = 0; n < 1000; ++n)
        {
            // For 3.25 this gives y[n] = 0.25 x[n−4] + 0.75 x[n−5]. The exact comparison requires
            // the delay to round this double expression to float the same way.
            const auto expected = (float) ((double) at (x, n - whole - 1) * fraction
                                           + (double) at (x, n - whole - 2) * (1.0 - fraction));
            ASSERT_EQ (y[(size_t) n], expected) << "setting " << c.setting << ", sample " << n;
        }
    }
}

TEST (InterpolatedFractionalDelay, FractionOfPointFourMixesTheLastTwoSamples)
{
    TQR::InterpolatedFractionalDelay delay;
    delay.prepare (44100.0, 1);
    delay.setDelaySamples (0.4);

    std::vector<float> y { 1.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f };
    delay.process (y.data(), (int) y.size(), 0);

    // The impulse of 1 at sample 0 comes out as 0.4 at sample 1 and 0.6 at sample 2. The 2 at
    // sample 4 comes out as 0.8 and 1.2.
    const std::vector<float> expected { 0.0f, 0.4f, 0.6f, 0.0f, 0.0f, 0.8f, 1.2f };

    for (size_t n = 0; n < y.size(); ++n)
        EXPECT_NEAR (y[n], expected[n], 1.0e-7f) << n;
}

TEST (InterpolatedFractionalDelay, BadSettingsAndChannelsAreHarmless)
{
    TQR::InterpolatedFractionalDelay delay;
    delay.prepare (48000.0, 1);

    auto y = noise (16);
    const auto x = y;
    delay.process (y.data(), 16, 0);
    // Before setDelaySamples there is no line, so process does nothing.
    EXPECT_EQ (y, x) << "no lines before setDelaySamples";

    // Negative and NaN settings act as a delay of 0: length 2 and fraction 0.
    for (double setting : { -3.0, -0.5, (double) NAN })
    {
        delay.setDelaySamples (setting);
        EXPECT_EQ (delay.getLineLength(), 2) << setting;
        EXPECT_EQ (delay.getFraction(), 0.0) << setting;
    }

    // A setting beyond the limit clamps the whole part to maxDelaySamples.
    delay.setDelaySamples (1.0e12);
    EXPECT_EQ (delay.getIntegerDelay(), TQR::InterpolatedFractionalDelay::maxDelaySamples);

    delay.setDelaySamples (1.0);
    delay.process (y.data(), 16, 1);
    delay.process (y.data(), 16, -1);
    EXPECT_EQ (y, x) << "channel without a line";

    delay.release();
    EXPECT_EQ (delay.getNumLines(), 0);
    delay.process (y.data(), 16, 0);
    EXPECT_EQ (y, x) << "released";
}
