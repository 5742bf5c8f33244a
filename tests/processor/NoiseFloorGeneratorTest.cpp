/*
 * Tests NoiseFloorGenerator, which draws integers from a rand()-compatible sequence and adds a
 * small uniform noise to sample blocks. The tests check that the integer sequence matches the C
 * library, that the noise keeps its bounds and statistics, and that each SIMD build adds exactly
 * the single-precision formula regardless of how the samples are split into blocks.
 */
#include "NoiseFloorGenerator.h"
#include "SimdDispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <vector>

TEST (NoiseFloorGenerator, DrawsTheIntegersOfTheClassicGeneratorSeededWithOne)
{
    // The C library's rand() on this platform is the same additive generator; seeded with 1 it
    // must give the very same integers.
    std::srand (1);
    NoiseFloorGenerator generator;

    for (int i = 0; i < 100000; ++i)
        ASSERT_EQ (generator.nextInt(), std::rand()) << "number " << i;
}

TEST (NoiseFloorGenerator, AddsAUniformFloorOfAtMostFourTimesTenToTheMinusFive)
{
    NoiseFloorGenerator generator;
    std::vector<float> samples (48000, 0.0f);
    generator.addNoise (samples.data(), (int) samples.size());

    double sum = 0.0, squares = 0.0;
    float largest = 0.0f;

    for (const auto s : samples)
    {
        sum += s;
        squares += (double) s * s;
        largest = std::max (largest, std::abs (s));
    }

    EXPECT_LE (largest, 4.0e-5f);
    // Over 48000 draws the largest magnitude must come close to the bound, so the floor really
    // spans its full range.
    EXPECT_GT (largest, 3.99e-5f);
    EXPECT_NEAR (sum / (double) samples.size(), 0.0, 3.0e-7);
    // A uniform distribution on +-a has an RMS of a / sqrt (3).
    EXPECT_NEAR (std::sqrt (squares / (double) samples.size()), 4.0e-5 / std::sqrt (3.0), 3.0e-7);
}

TEST (NoiseFloorGenerator, FormulaIsComputedInSinglePrecision)
{
    NoiseFloorGenerator reference, generator;
    std::vector<float> samples (1000, 0.25f);
    generator.addNoise (samples.data(), (int) samples.size());

    for (const auto s : samples)
    {
        const auto r = (float) reference.nextInt();
        // The formula is recomputed here in float so that ASSERT_EQ can compare bit for bit.
        const auto expected = 0.25f + (r * 4.656612873077393e-10f * 2.0f - 1.0f) * 4.0e-5f;
        ASSERT_EQ (s, expected);
    }
}

TEST (NoiseFloorGenerator, EveryBuildAddsTheFormulasSamplesInBlocksOfAnyLength)
{
    // Saved so that later tests are not left on another build.
    const auto previous = TQR::SimdDispatch::getActive();

    for (auto level : { TQR::SimdLevel::baseline, TQR::SimdLevel::avx2 })
    {
        // When the CPU cannot run the requested level, setActive returns a different one and that
        // level is skipped.
        if (TQR::SimdDispatch::setActive (level) != level)
            continue;

        NoiseFloorGenerator reference, generator;
        std::vector<float> samples (6000);

        // The input is not constant, so each output must be its own input plus noise and not just
        // noise.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.001f * (float) (i % 17) - 0.008f;

        const auto input = samples;
        const int blockLengths[] = { 1, 7, 333, 512, 1000, 31, 2048 };
        size_t start = 0;

        // Block lengths cycle, and the last one is cut to fit: the sums reach 5816, then 2048 is
        // cut to 184 to end at 6000.
        for (size_t b = 0; start < samples.size(); ++b)
        {
            const auto length = std::min ((size_t) blockLengths[b % std::size (blockLengths)], samples.size() - start);
            generator.addNoise (samples.data() + start, (int) length);
            start += length;
        }

        // The reference draws the whole sequence in one run, so splitting the samples into blocks
        // must neither skip nor repeat draws.
        for (size_t i = 0; i < samples.size(); ++i)
        {
            const auto r = (float) reference.nextInt();
            const auto expected = input[i] + (r * 4.656612873077393e-10f * 2.0f - 1.0f) * 4.0e-5f;
            ASSERT_EQ (samples[i], expected) << "sample " << i << ", " << (level == TQR::SimdLevel::avx2 ? "AVX2" : "baseline") << " build";
        }
    }

    TQR::SimdDispatch::setActive (previous);
}
