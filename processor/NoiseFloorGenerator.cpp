#include "NoiseFloorGenerator.h"

void NoiseFloorGenerator::seed (std::uint32_t value) noexcept
{
    // The seeding of the classic generator: a Lehmer sequence (16807, modulo 2^31 - 1) fills the
    // table, then 310 numbers are discarded to decorrelate it from the seed.
    std::int32_t word = (std::int32_t) (value == 0 ? 1 : value);
    state[0] = (std::uint32_t) word;

    for (int i = 1; i < lag; ++i)
    {
        const auto hi = word / 127773;
        const auto lo = word % 127773;
        word = 16807 * lo - 2836 * hi;

        if (word < 0)
            word += 2147483647;

        state[(size_t) i] = (std::uint32_t) word;
    }

    front = 3;
    back = 0;

    for (int i = 0; i < 10 * lag; ++i)
        nextInt();
}

void NoiseFloorGenerator::addNoise (float* samples, int numSamples) noexcept
{
    constexpr auto scale = 1.0f / 2147483648.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto r = (float) nextInt();
        samples[i] += (r * scale * 2.0f - 1.0f) * amplitude;
    }
}
