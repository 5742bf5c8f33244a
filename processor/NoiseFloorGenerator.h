#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

/**
    The source of the noise floor added to the calibrated input: uniform integers from 0 to
    2^31 - 1 from an additive lagged-Fibonacci generator (lags 3 and 31, the C library's classic
    random() with a seed of 1), and the floor's formula on them.

    Each processor owns one, seeded the same way at construction, so renders are reproducible and
    instances share no state. Generating costs one addition per number.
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
        const auto next = state[(size_t) front] + state[(size_t) back];
        state[(size_t) front] = next;
        front = front == lag - 1 ? 0 : front + 1;
        back = back == lag - 1 ? 0 : back + 1;
        return (std::int32_t) (next >> 1);
    }

    /** Adds the noise floor to a channel in place: to each sample, in order, (r 2^-31 2 - 1) 4e-5
        with a fresh integer r, all in single precision. */
    void addNoise (float* samples, int numSamples) noexcept;

private:
    static constexpr int lag = 31;

    std::array<std::uint32_t, lag> state {};
    int front = 3;
    int back = 0;
};
