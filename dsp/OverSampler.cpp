#include "OverSampler.h"

#include <algorithm>
#include <cmath>

namespace TQR
{
namespace
{
    // Dot products of float rows whose length is a multiple of 4.
    //
    // The sum runs in a fixed number of interleaved partial sums (lane k takes the products
    // k, k + lanes, k + 2 lanes, ...), which are added pairwise at the end. g++ keeps a plain
    // float sum in order and would not vectorise it; written with explicit lanes the partial
    // sums become vector registers, and the result does not depend on how wide the vectors
    // of the machine are.

    // Short rows: four lanes (one 128-bit register).
    inline float dotProduct4 (const float* __restrict a, const float* __restrict b, int n) noexcept
    {
        float acc[4] = {};

        for (int i = 0; i < n; i += 4)
            for (int k = 0; k < 4; ++k)
                acc[k] += a[i + k] * b[i + k];

        return (acc[0] + acc[2]) + (acc[1] + acc[3]);
    }

    // Long rows: sixteen lanes, so that four independent additions are in flight at once,
    // then four-lane steps for the rest.
    inline float dotProduct16 (const float* __restrict a, const float* __restrict b, int n) noexcept
    {
        float acc[16] = {};
        int i = 0;

        for (; i + 16 <= n; i += 16)
            for (int k = 0; k < 16; ++k)
                acc[k] += a[i + k] * b[i + k];

        for (; i < n; i += 4)
            for (int k = 0; k < 4; ++k)
                acc[k] += a[i + k] * b[i + k];

        for (int k = 0; k < 8; ++k)
            acc[k] += acc[k + 8];

        for (int k = 0; k < 4; ++k)
            acc[k] += acc[k + 4];

        return (acc[0] + acc[2]) + (acc[1] + acc[3]);
    }
} // namespace

//==============================================================================
double MultiRateFIRIPPResamplerChannel::cutoffForFactor (int factor) noexcept
{
    const auto numTaps = tapsPerPhase * factor;
    return 0.5 * (1.0 - 4.0 * factor / (double) numTaps) / (double) factor;
}

std::vector<double> MultiRateFIRIPPResamplerChannel::designLowPass (int numTaps, double cutoff)
{
    if (numTaps < 2)
        return std::vector<double> ((std::size_t) std::max (numTaps, 0), 1.0);

    const double pi = 3.14159265358979323846;
    const auto centre = 0.5 * (numTaps - 1);
    std::vector<double> h ((std::size_t) numTaps);

    // Computed for the first half and mirrored, so that the design is exactly symmetric
    // (the cosine of the window is not, in floating point).
    for (int n = 0; n < (numTaps + 1) / 2; ++n)
    {
        const auto t = 2.0 * cutoff * (n - centre);
        const auto sinc = t == 0.0 ? 1.0 : std::sin (pi * t) / (pi * t);
        const auto window = 0.54 - 0.46 * std::cos (2.0 * pi * n / (numTaps - 1));
        const auto value = 2.0 * cutoff * sinc * window;

        h[(std::size_t) n] = value;
        h[(std::size_t) (numTaps - 1 - n)] = value;
    }

    double sum = 0.0;

    for (auto value : h)
        sum += value;

    for (auto& value : h)
        value /= sum;

    return h;
}

//==============================================================================
MultiRateFIRIPPResamplerChannel::MultiRateFIRIPPResamplerChannel (int oversamplingFactor)
    : factor (std::max (oversamplingFactor, 2)),
      numTaps (tapsPerPhase * factor)
{
    const auto design = designLowPass (numTaps, cutoffForFactor (factor));
    taps.assign (design.begin(), design.end());

    // Output mF + j of the zero-stuffed signal (input at position 1 of each group) meets the
    // inputs only through the taps t with t = j - 1 (mod F): tap (j - 1 mod F) + qF
    // multiplies host sample m - q, or m - 1 - q for phase 0.
    upPhaseTaps.resize ((std::size_t) numTaps);

    for (int phase = 0; phase < factor; ++phase)
    {
        const auto firstTap = (phase + factor - 1) % factor;

        for (int i = 0; i < tapsPerPhase; ++i)
            upPhaseTaps[(std::size_t) (phase * tapsPerPhase + i)] = taps[(std::size_t) (firstTap + (tapsPerPhase - 1 - i) * factor)];
    }

    downTaps.assign (taps.rbegin(), taps.rend());

    upHistory.assign ((std::size_t) (tapsPerPhase + maxChunkSamples), 0.0f);
    downHistory.assign ((std::size_t) (numTaps - 1 + maxChunkSamples * factor), 0.0f);
}

void MultiRateFIRIPPResamplerChannel::interpolate (const float* source, float* destination, int numSamples) noexcept
{
    while (numSamples > 0)
    {
        const auto chunk = std::min (numSamples, maxChunkSamples);
        interpolateChunk (source, destination, chunk);

        source += chunk;
        destination += chunk * factor;
        numSamples -= chunk;
    }
}

void MultiRateFIRIPPResamplerChannel::decimate (const float* source, float* destination, int numSamples) noexcept
{
    while (numSamples > 0)
    {
        const auto chunk = std::min (numSamples, maxChunkSamples);
        decimateChunk (source, destination, chunk);

        source += chunk * factor;
        destination += chunk;
        numSamples -= chunk;
    }
}

void MultiRateFIRIPPResamplerChannel::interpolateChunk (const float* source, float* destination, int numSamples) noexcept
{
    float* const history = upHistory.data();
    float* const input = history + tapsPerPhase;
    const auto gain = (float) factor;

    // The factor restores the level that the stuffed zeros take away.
    for (int i = 0; i < numSamples; ++i)
        input[i] = source[i] * gain;

    const float* const phaseTaps = upPhaseTaps.data();

    for (int m = 0; m < numSamples; ++m)
    {
        float* const out = destination + m * factor;

        // Phase 0 ends at the host sample before m, the others at m itself.
        out[0] = dotProduct4 (phaseTaps, history + m, tapsPerPhase);

        for (int phase = 1; phase < factor; ++phase)
            out[phase] = dotProduct4 (phaseTaps + phase * tapsPerPhase, history + m + 1, tapsPerPhase);
    }

    std::copy (history + numSamples, history + numSamples + tapsPerPhase, history);
}

void MultiRateFIRIPPResamplerChannel::decimateChunk (const float* source, float* destination, int numSamples) noexcept
{
    float* const history = downHistory.data();
    const auto memoryLength = numTaps - 1;
    const auto numInputs = numSamples * factor;

    std::copy (source, source + numInputs, history + memoryLength);

    const float* const reversedTaps = downTaps.data();

    // Output m is the filter at oversampled sample mF, which reads samples mF - N + 1 ... mF.
    for (int m = 0; m < numSamples; ++m)
        destination[m] = dotProduct16 (reversedTaps, history + m * factor, numTaps);

    std::copy (history + numInputs, history + numInputs + memoryLength, history);
}
} // namespace TQR
