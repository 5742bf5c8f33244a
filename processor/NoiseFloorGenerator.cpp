#include "NoiseFloorGenerator.h"

#include <algorithm>

void NoiseFloorGenerator::seed (std::uint32_t value) noexcept
{
    // The seeding of the classic generator: a Lehmer sequence (16807 modulo 2^31 - 1) fills a
    // table of 31 words, read as a ring starting at word 3; then 310 numbers are discarded to
    // decorrelate the sequence from the seed.
    std::array<std::uint32_t, lag> table {};
    auto word = (std::int32_t) (value == 0 ? 1 : value);
    table[0] = (std::uint32_t) word;

    for (std::size_t i = 1; i < lag; ++i)
    {
        const auto hi = word / 127773;
        const auto lo = word % 127773;
        word = 16807 * lo - 2836 * hi;

        if (word < 0)
            word += 2147483647;

        table[i] = (std::uint32_t) word;
    }

    for (std::size_t i = 0; i < lag; ++i)
        history[chunk + i] = table[(3 + i) % lag];

    position = history.size();

    for (std::size_t i = 0; i < 10 * lag; ++i)
        nextInt();
}

void NoiseFloorGenerator::refill() noexcept
{
    std::copy (history.end() - (std::ptrdiff_t) lag, history.end(), history.begin());

    auto* x = history.data();

    for (std::size_t i = 0; i < chunk; ++i)
        x[lag + i] = x[i] + x[lag - 3 + i];

    position = lag;
}

void NoiseFloorGenerator::addNoise (float* samples, int numSamples) noexcept
{
    constexpr auto scale = 1.0f / 2147483648.0f;

    while (numSamples > 0)
    {
        if (position == history.size())
            refill();

        const auto count = std::min ((std::size_t) numSamples, history.size() - position);
        const auto* numbers = history.data() + position;

        for (std::size_t i = 0; i < count; ++i)
        {
            const auto r = (float) (std::int32_t) (numbers[i] >> 1);
            samples[i] += (r * scale * 2.0f - 1.0f) * amplitude;
        }

        position += count;
        samples += count;
        numSamples -= (int) count;
    }
}
