#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

/**
    The source of the noise floor added to the calibrated input: uniform integers from 0 to
    2^31 - 1 from an additive lagged-Fibonacci generator (x[n] = x[n-31] + x[n-3] modulo 2^32,
    output x[n] / 2; the C library's classic random() with a seed of 1), and the floor's formula
    on them.

    Each processor owns one, seeded the same way at construction, so renders are reproducible and
    instances share no state. Numbers are generated a chunk at a time into a linear history, one
    addition each; the formula then runs over the chunk as a vector loop.
*/
class NoiseFloorGenerator
{
public:
    /** Amplitude of the noise floor. */
    static constexpr float amplitude = 4.0e-5f;

    /** A generator seeded with 1. */
    NoiseFloorGenerator() noexcept { seed (1); }

    /** Restarts the sequence from a seed. */
    void seed (std::uint32_t value) noexcept;

    /** The next uniform integer from 0 to 2^31 - 1. */
    std::int32_t nextInt() noexcept
    {
        if (position == history.size())
            refill();

        return (std::int32_t) (history[position++] >> 1);
    }

    /** Adds the noise floor to a channel in place: to each sample, in order, (r 2^-31 2 - 1) 4e-5
        with a fresh integer r, all in single precision. */
    void addNoise (float* samples, int numSamples) noexcept;

private:
    static constexpr std::size_t lag = 31;
    static constexpr std::size_t chunk = 512;

    void refill() noexcept;

    // The last `lag` numbers, oldest first, then the current chunk.
    std::array<std::uint32_t, lag + chunk> history {};
    std::size_t position = lag + chunk;
};
