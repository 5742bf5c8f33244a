#include "OverSampler.h"

#include "SimdDispatch.h"

#include <algorithm>
#include <cmath>

namespace TQR
{
namespace
{
    // The filters' sums, built once for SSE2 and once for AVX2 (see SimdDispatch.h).
    //
    // Every sum runs in a fixed set of interleaved partial sums ("lanes": lane k takes the
    // products k, k + lanes, k + 2 lanes, ...), which are added pairwise at the end. g++ keeps a
    // plain float sum in order and would not vectorise it; with explicit lanes the partial sums
    // live in vector registers, and the result does not depend on the width of the registers
    // that carry them: four floats (SSE2) or eight (AVX2).
    //
    // - Each output of the interpolator is a sum of tapsPerPhase products in four lanes,
    //   (l0 + l2) + (l1 + l3). Two phases go side by side in eight lanes (a phase pair), and
    //   AVX2 computes all pairs of one input window together, so that the window is read once.
    // - Each output of the decimator is a sum of numTaps products in sixteen lanes; where the
    //   taps do not fill a last group of sixteen, four-lane steps add into lanes 0 to 3. Then
    //   lanes 8 to 15 are added into lanes 0 to 7, lanes 4 to 7 into 0 to 3, and the last four
    //   as (l0 + l2) + (l1 + l3).

    using Float4 = float __attribute__ ((vector_size (16)));

    // A register of `width` floats, and views of float rows as such registers: at any address,
    // and at 16-byte aligned addresses (the taps). Registers are passed by reference: by value
    // they would change the calling convention between the two builds (all of these are inlined
    // anyway).
    template <int width>
    struct FloatRegister;

    template <>
    struct FloatRegister<4>
    {
        using Type = Float4;
        using Unaligned = float __attribute__ ((vector_size (16), aligned (4), may_alias));
        using Aligned = float __attribute__ ((vector_size (16), aligned (16), may_alias));
    };

    template <>
    struct FloatRegister<8>
    {
        using Type = float __attribute__ ((vector_size (32)));
        using Unaligned = float __attribute__ ((vector_size (32), aligned (4), may_alias));
        using Aligned = float __attribute__ ((vector_size (32), aligned (16), may_alias));
    };

    template <int width>
    TQR_ALWAYS_INLINE const typename FloatRegister<width>::Unaligned& load (const float* p) noexcept
    {
        return *(const typename FloatRegister<width>::Unaligned*) p;
    }

    template <int width>
    TQR_ALWAYS_INLINE const typename FloatRegister<width>::Aligned& loadAligned (const float* p) noexcept
    {
        return *(const typename FloatRegister<width>::Aligned*) p;
    }

    // Lanes 4q ... 4q + 3 of a run of registers.
    template <int width>
    TQR_ALWAYS_INLINE Float4 quarter (const typename FloatRegister<width>::Type* v, int q) noexcept
    {
        if constexpr (width == 4)
            return v[q];
        else if (q % 2 == 0)
            return __builtin_shufflevector (v[q / 2], v[q / 2], 0, 1, 2, 3);
        else
            return __builtin_shufflevector (v[q / 2], v[q / 2], 4, 5, 6, 7);
    }

    // The four floats at p, repeated over a register.
    template <int width>
    TQR_ALWAYS_INLINE void repeatFour (typename FloatRegister<width>::Type& result, const float* p) noexcept
    {
        const Float4 four = load<4> (p);

        if constexpr (width == 4)
            result = four;
        else
            result = __builtin_shufflevector (four, four, 0, 1, 2, 3, 0, 1, 2, 3);
    }

    // (l0 + l2) + (l1 + l3)
    TQR_ALWAYS_INLINE float sumOfFourLanes (const Float4& v) noexcept { return (v[0] + v[2]) + (v[1] + v[3]); }

    constexpr int stepsPerPhase = MultiRateFIRIPPResamplerChannel::tapsPerPhase / 4;

    // The sums (l0 + l2) + (l1 + l3) of the eight phases held by four registers of eight (a
    // pair each, lanes 0 to 3 and 4 to 7), in phase order.
    TQR_ALWAYS_INLINE void sumEightPhases (float* sums, const FloatRegister<8>::Type* pairs) noexcept
    {
        using Register = FloatRegister<8>::Type;
        Register halves[4];

        // Lanes 0, 1 and 4, 5: l0 + l2, l1 + l3 of each phase.
        for (int r = 0; r < 4; ++r)
            halves[r] = pairs[r] + __builtin_shufflevector (pairs[r], pairs[r], 2, 3, 0, 1, 6, 7, 4, 5);

        const Register u01 = __builtin_shufflevector (halves[0], halves[1], 0, 1, 8, 9, 4, 5, 12, 13);
        const Register u23 = __builtin_shufflevector (halves[2], halves[3], 0, 1, 8, 9, 4, 5, 12, 13);
        const Register evens = __builtin_shufflevector (u01, u23, 0, 2, 8, 10, 4, 6, 12, 14);
        const Register odds = __builtin_shufflevector (u01, u23, 1, 3, 9, 11, 5, 7, 13, 15);

        // First phases of the four pairs, then their second phases; interleaved into order.
        const Register bySlot = evens + odds;
        const Register inOrder = __builtin_shufflevector (bySlot, bySlot, 0, 4, 1, 5, 2, 6, 3, 7);
        *(FloatRegister<8>::Unaligned*) sums = inOrder;
    }

    //==============================================================================
    // One window of the interpolator. The taps are laid out step after step (stepsPerPhase of
    // them), each step holding four taps of every phase, the phases in pairs of eight floats
    // (four taps of a pair's first phase, then four of its second): stepStride floats a step. A
    // register of width floats covers width / 4 phases: one phase (SSE2) or a pair (AVX2), so
    // register r's taps of a step start r width floats into it. Registers first ... first +
    // numRegisters - 1 are computed here, and their phases' sums written to out (only the first
    // numOutputs of them: an odd factor leaves the last pair half empty). The window's groups of
    // four come repeated over a register, either ready in windowRegisters or read from window.
    template <int width, int numRegisters, bool wholeWindow>
    TQR_ALWAYS_INLINE void interpolateRegisters (const float* window,
                                                 const typename FloatRegister<width>::Type* windowRegisters,
                                                 const float* pairTaps,
                                                 int stepStride,
                                                 int first,
                                                 float* out,
                                                 int numOutputs) noexcept
    {
        using Register = typename FloatRegister<width>::Type;
        constexpr int phasesPerRegister = width / 4;
        const float* taps = pairTaps + first * width;

        // Registers of eight covering every phase of the window: a step is these registers'
        // floats, a constant the compiler can fold into the addresses.
        if constexpr (wholeWindow)
            stepStride = numRegisters * width;

        Register acc[numRegisters] = {};

        for (int s = 0; s < stepsPerPhase; ++s)
        {
            Register w;

            if (windowRegisters != nullptr)
                w = windowRegisters[s];
            else
                repeatFour<width> (w, window + 4 * s);

            for (int r = 0; r < numRegisters; ++r)
                acc[r] += loadAligned<width> (taps + r * width) * w;

            taps += stepStride;
        }

        int r = 0;

        if constexpr (width == 8)
        {
            // Four pairs at a time, the eight phases' (l0 + l2) + (l1 + l3) side by side.
            for (; r + 4 <= numRegisters; r += 4)
            {
                if (2 * r + 8 <= numOutputs)
                {
                    sumEightPhases (out + 2 * r, acc + r);
                }
                else
                {
                    float sums[8];
                    sumEightPhases (sums, acc + r);

                    for (int k = 0; 2 * r + k < numOutputs; ++k)
                        out[2 * r + k] = sums[k];
                }
            }
        }

        for (; r < numRegisters; ++r)
            for (int h = 0; h < phasesPerRegister; ++h)
                if (r * phasesPerRegister + h < numOutputs)
                    out[r * phasesPerRegister + h] = sumOfFourLanes (quarter<width> (acc + r, h));
    }

    // interpolateRegisters() for numRegisters registers from register first on, of
    // totalRegisters in the window.
    template <int width, int numRegisters>
    TQR_ALWAYS_INLINE void interpolatePass (const float* window,
                                            const typename FloatRegister<width>::Type* windowRegisters,
                                            const float* pairTaps,
                                            int stepStride,
                                            int first,
                                            int totalRegisters,
                                            float* out,
                                            int numOutputs) noexcept
    {
        if constexpr (width == 8)
        {
            if (first == 0 && totalRegisters == numRegisters)
            {
                interpolateRegisters<width, numRegisters, true> (window, windowRegisters, pairTaps, stepStride, first, out, numOutputs);
                return;
            }
        }

        interpolateRegisters<width, numRegisters, false> (window, windowRegisters, pairTaps, stepStride, first, out, numOutputs);
    }

    // Windows first ... last - 1 of the interpolator, window w starting at history + w and
    // writing its outputs at outputs + (w - first) factor (see interpolateChunk()).
    template <int width, int registersPerPass, bool windowInRegisters>
    TQR_ALWAYS_INLINE void interpolateBody (const float* history, const float* pairTaps, float* outputs, int factor, int first, int last) noexcept
    {
        using Register = typename FloatRegister<width>::Type;
        constexpr int phasesPerRegister = width / 4;
        const auto numRegisters = (factor + phasesPerRegister - 1) / phasesPerRegister;
        const auto stepStride = ((factor + 1) / 2) * 8;

        for (int w = first; w < last; ++w)
        {
            const float* const window = history + w;
            float* const out = outputs + (w - first) * factor;

            Register windowRegisters[stepsPerPhase];
            const Register* const ready = windowInRegisters ? windowRegisters : nullptr;

            if constexpr (windowInRegisters)
                for (int s = 0; s < stepsPerPhase; ++s)
                    repeatFour<width> (windowRegisters[s], window + 4 * s);

            int r = 0;

            for (; r + registersPerPass <= numRegisters; r += registersPerPass)
                interpolatePass<width, registersPerPass> (window, ready, pairTaps, stepStride, r, numRegisters, out + r * phasesPerRegister, factor - r * phasesPerRegister);

            if constexpr (registersPerPass > 1)
            {
                float* const rest = out + r * phasesPerRegister;
                const auto numRest = factor - r * phasesPerRegister;

                switch (numRegisters - r)
                {
                    case 1:
                        interpolatePass<width, 1> (window, ready, pairTaps, stepStride, r, numRegisters, rest, numRest);
                        break;
                    case 2:
                        interpolatePass<width, 2> (window, ready, pairTaps, stepStride, r, numRegisters, rest, numRest);
                        break;
                    case 3:
                        interpolatePass<width, 3> (window, ready, pairTaps, stepStride, r, numRegisters, rest, numRest);
                        break;
                    case 4:
                        interpolatePass<width, 4> (window, ready, pairTaps, stepStride, r, numRegisters, rest, numRest);
                        break;
                    case 5:
                        interpolatePass<width, 5> (window, ready, pairTaps, stepStride, r, numRegisters, rest, numRest);
                        break;
                    case 6:
                        interpolatePass<width, 6> (window, ready, pairTaps, stepStride, r, numRegisters, rest, numRest);
                        break;
                    case 7:
                        interpolatePass<width, 7> (window, ready, pairTaps, stepStride, r, numRegisters, rest, numRest);
                        break;
                    default:
                        break;
                }
            }
        }
    }

    //==============================================================================
    // Decimator outputs o = 0 ... numOutputs - 1, output o reading window + o * factor.
    template <int width, int numOutputs>
    TQR_ALWAYS_INLINE void decimateOutputs (const float* taps, const float* window, int factor, int numTaps, float* out) noexcept
    {
        using Register = typename FloatRegister<width>::Type;
        constexpr int perSixteen = 16 / width;
        Register acc[numOutputs * perSixteen] = {};
        int i = 0;

#pragma GCC unroll 2
        for (; i + 16 <= numTaps; i += 16)
        {
            for (int r = 0; r < perSixteen; ++r)
            {
                const Register t = loadAligned<width> (taps + i + r * width);

                for (int o = 0; o < numOutputs; ++o)
                    acc[o * perSixteen + r] += t * load<width> (window + o * factor + i + r * width);
            }
        }

        for (int o = 0; o < numOutputs; ++o)
        {
            const auto* const lanes = acc + o * perSixteen;
            auto lanes0to3 = quarter<width> (lanes, 0);

            for (int j = i; j < numTaps; j += 4)
                lanes0to3 += load<4> (taps + j) * load<4> (window + o * factor + j);

            auto lanes4to7 = quarter<width> (lanes, 1);
            lanes0to3 += quarter<width> (lanes, 2);
            lanes4to7 += quarter<width> (lanes, 3);
            lanes0to3 += lanes4to7;
            out[o] = sumOfFourLanes (lanes0to3);
        }
    }

    template <int width, int outputsPerPass>
    TQR_ALWAYS_INLINE void decimateBody (const float* taps, const float* history, int factor, int numTaps, float* destination, int numSamples) noexcept
    {
        int m = 0;

        for (; m + outputsPerPass <= numSamples; m += outputsPerPass)
            decimateOutputs<width, outputsPerPass> (taps, history + m * factor, factor, numTaps, destination + m);

        for (; m < numSamples; ++m)
            decimateOutputs<width, 1> (taps, history + m * factor, factor, numTaps, destination + m);
    }

    // One phase of one window, in four lanes, as interpolateRegisters() computes each phase.
    float phaseSum (const float* phaseTaps, const float* window) noexcept
    {
        float acc[4] = {};

        for (int i = 0; i < MultiRateFIRIPPResamplerChannel::tapsPerPhase; i += 4)
            for (int k = 0; k < 4; ++k)
                acc[k] += phaseTaps[i + k] * window[i + k];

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

    // The phases of one window in the order their outputs follow each other (1, 2, ...,
    // factor - 1, 0; see interpolateChunk()), four taps at a time: step after step, in each step
    // the phases two by two (four taps of each phase of a pair); a last pair without a second
    // phase has zero taps there.
    const auto numPairs = (factor + 1) / 2;
    upPairTaps.assign ((std::size_t) (numPairs * tapsPerPhase * 2), 0.0f);

    for (int index = 0; index < factor; ++index)
    {
        const auto phase = (index + 1) % factor;

        for (int i = 0; i < tapsPerPhase; ++i)
        {
            const auto step = i / 4;
            upPairTaps[(std::size_t) ((step * numPairs * 2 + index) * 4 + i % 4)] = upPhaseTaps[(std::size_t) (phase * tapsPerPhase + i)];
        }
    }

    downTaps.assign (taps.rbegin(), taps.rend());

    upHistory.assign ((std::size_t) (tapsPerPhase + maxChunkSamples), 0.0f);
    downHistory.assign ((std::size_t) (2 * (numTaps - 1)), 0.0f);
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
    if (numSamples <= 0)
        return;

    float* const history = downHistory.data();
    const auto memoryLength = numTaps - 1;
    const auto numInputs = numSamples * factor;
    const float* const reversedTaps = downTaps.data();

    // Output m is the filter at oversampled sample mF, which reads samples mF - N + 1 ... mF
    // (N = numTaps). The first tapsPerPhase outputs reach back into the memory: they read the
    // memory followed by the first N - 1 inputs, joined in the history buffer. The later ones
    // read the input alone, where it is: output tapsPerPhase + k starts at input kF + 1.
    const auto joinedInputs = std::min (numInputs, memoryLength);
    std::copy (source, source + joinedInputs, history + memoryLength);

    const auto numJoined = std::min (numSamples, tapsPerPhase);

    // SSE2: one output at a time (its sixteen lanes are four registers). AVX2: four outputs share
    // each load of the taps.
    SimdDispatch::run<decimateBody<4, 1>, decimateBody<8, 4>> (reversedTaps, (const float*) history, factor, numTaps, destination, numJoined);

    if (numSamples > numJoined)
        SimdDispatch::run<decimateBody<4, 1>, decimateBody<8, 4>> (reversedTaps, source + 1, factor, numTaps, destination + numJoined, numSamples - numJoined);

    // The memory for the next block: the last N - 1 samples of the memory and the input.
    if (numInputs >= memoryLength)
        std::copy (source + numInputs - memoryLength, source + numInputs, history);
    else
        std::copy (history + numInputs, history + numInputs + memoryLength, history);
}

void MultiRateFIRIPPResamplerChannel::interpolateChunk (const float* source, float* destination, int numSamples) noexcept
{
    float* const history = upHistory.data();
    float* const input = history + tapsPerPhase;
    const auto gain = (float) factor;

    // The factor restores the level that the stuffed zeros take away.
    for (int i = 0; i < numSamples; ++i)
        input[i] = source[i] * gain;

    // Output mF + j reads the tapsPerPhase host samples ending at m - 1 for phase 0, at m for the
    // other phases. So the window starting at history + w gives phases 1 ... factor - 1 of host
    // sample w - 1 and phase 0 of host sample w, which are the outputs (w - 1) factor + 1 ...
    // w factor, side by side. The first window of a stretch gives only its phase 0 and the last
    // only the others (the rest of them belong to the stretches before and after).
    const float* const phaseTaps = upPhaseTaps.data();
    destination[0] = phaseSum (phaseTaps, history);

    // SSE2 has sixteen registers of four floats: one phase at a time, with the window's thirteen
    // groups of four held in registers. AVX2 has sixteen of eight and runs up to eight pairs of
    // phases (factors up to 16) in one pass over a window.
    SimdDispatch::run<interpolateBody<4, 1, true>, interpolateBody<8, 8, false>> (history, (const float*) upPairTaps.data(), destination + 1, factor, 1, numSamples);

    float* const last = destination + (numSamples - 1) * factor;

    for (int phase = 1; phase < factor; ++phase)
        last[phase] = phaseSum (phaseTaps + phase * tapsPerPhase, history + numSamples);

    std::copy (history + numSamples, history + numSamples + tapsPerPhase, history);
}

} // namespace TQR
