#include "NoiseFloorGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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
        const auto expected = 0.25f + (r * 4.656612873077393e-10f * 2.0f - 1.0f) * 4.0e-5f;
        ASSERT_EQ (s, expected);
    }
}
