#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

/**
    Keeps samples the circuit model cannot recover from out of it.

    The model's equalisers and the transformer carry their state from sample to sample: a single
    NaN or infinite sample from a host (or a finite one so large that the model's gains overflow
    it) would stay in that state for good and turn the channel into a constant full-scale output
    until the next preparation. The block chain therefore replaces, at the model's input, NaN and
    infinities by silence and finite samples beyond +-limit by +-limit, a level more than 150 dB
    above full scale at any calibration, which no real signal reaches. Every other sample passes
    bit for bit.
*/
namespace SampleGuard
{
/** The largest magnitude handed to the model, in the model's units. */
constexpr float limit = 1.0e9f;

/** The bit pattern of a float's magnitude; above that of limit for larger samples, infinities
    and NaN alike. */
inline std::uint32_t magnitudeBits (float sample) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &sample, sizeof (bits));
    return bits & 0x7fffffffu;
}

/** Whether every sample of a block is finite and within +-limit. */
inline bool isSafe (const float* samples, int numSamples) noexcept
{
    const auto limitBits = magnitudeBits (limit);
    std::uint32_t unsafe = 0;

    for (int i = 0; i < numSamples; ++i)
        unsafe |= magnitudeBits (samples[i]) > limitBits ? 1u : 0u;

    return unsafe == 0;
}

/** Replaces NaN and infinities by 0 and finite samples beyond +-limit by +-limit, in place. */
inline void makeSafe (float* samples, int numSamples) noexcept
{
    const auto limitBits = magnitudeBits (limit);

    for (int i = 0; i < numSamples; ++i)
        if (magnitudeBits (samples[i]) > limitBits)
            samples[i] = std::isfinite (samples[i]) ? std::copysign (limit, samples[i]) : 0.0f;
}
} // namespace SampleGuard
