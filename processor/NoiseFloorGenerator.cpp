#include "NoiseFloorGenerator.h"

#include "SimdDispatch.h"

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

namespace
{
// The chunk's numbers after the first nine: x[n] = x[n-31] + x[n-3] unrolled three times,
// x[n] = x[n-9] + x[n-31] + x[n-34] + x[n-37] (the same sums modulo 2^32, in another order),
// whose nearest dependency lies nine numbers back, so that eight go in one vector step.
TQR_ALWAYS_INLINE void extendByNines (std::uint32_t* __restrict chunkStart, int count) noexcept
{
    // chunkStart[i] is x[n] for n = lag + i; x[n-31] is chunkStart[i - 31].
    for (int i = 9; i < count; ++i)
        chunkStart[i] = chunkStart[i - 9] + chunkStart[i - 31] + chunkStart[i - 34] + chunkStart[i - 37];
}

// samples[i] += (r 2^-31 2 - 1) a, r the number shifted down by one, in single precision.
TQR_ALWAYS_INLINE void addFloor (float* __restrict samples, const std::uint32_t* __restrict numbers, float amplitude, int count) noexcept
{
    constexpr auto scale = 1.0f / 2147483648.0f;

    for (int i = 0; i < count; ++i)
    {
        const auto r = (float) (std::int32_t) (numbers[i] >> 1);
        samples[i] += (r * scale * 2.0f - 1.0f) * amplitude;
    }
}
} // namespace

void NoiseFloorGenerator::refill() noexcept
{
    std::copy (history.end() - (std::ptrdiff_t) lag, history.end(), history.begin());

    auto* x = history.data();

    // The first nine from the recurrence itself: the unrolled form reaches 37 numbers back.
    for (std::size_t i = 0; i < 9; ++i)
        x[lag + i] = x[i] + x[lag - 3 + i];

    TQR::SimdDispatch::run<extendByNines> (x + lag, (int) chunk);

    position = lag;
}

void NoiseFloorGenerator::addNoise (float* samples, int numSamples) noexcept
{
    while (numSamples > 0)
    {
        if (position == history.size())
            refill();

        const auto count = std::min ((std::size_t) numSamples, history.size() - position);
        TQR::SimdDispatch::run<addFloor> (samples, (const std::uint32_t*) history.data() + position, amplitude, (int) count);

        position += count;
        samples += count;
        numSamples -= (int) count;
    }
}
