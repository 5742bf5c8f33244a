#include "Biquad.h"

#include "SimdDispatch.h"

#include <algorithm>
#include <cstring>

namespace TQR
{
namespace
{
    using Float4 = float __attribute__ ((vector_size (16)));
    using Int4 = int __attribute__ ((vector_size (16)));

    // NaN goes to 0 as well.
    TQR_ALWAYS_INLINE float snapped (float value) noexcept
    {
        return (value < -Biquad::snapLimit || value > Biquad::snapLimit) ? value : 0.0f;
    }

    // One channel through one stage: the plain loop.
    TQR_ALWAYS_INLINE void processSingle (BiquadState* state, float* data, int numSamples) noexcept
    {
        const auto b0 = state->coefficients.b0;
        const auto b1 = state->coefficients.b1;
        const auto b2 = state->coefficients.b2;
        const auto a1 = state->coefficients.a1;
        const auto a2 = state->coefficients.a2;
        auto v1 = state->v1;
        auto v2 = state->v2;

#pragma GCC unroll 2
        for (int i = 0; i < numSamples; ++i)
        {
            const auto in = data[i];
            const auto out = b0 * in + v1;
            data[i] = out;
            v1 = (b1 * in - a1 * out) + v2;
            v2 = b2 * in - a2 * out;
        }

        state->v1 = snapped (v1);
        state->v2 = snapped (v2);
    }

    // The lanes of one or two chains of stages side by side: the first channel's stages in lanes
    // 0 ... firstLength - 1, the second's after them (secondLength 0: the first channel alone).
    template <int firstLength, int secondLength>
    struct LaneLayout
    {
        static constexpr int numLanes = firstLength + secondLength;
        static constexpr int longest = firstLength > secondLength ? firstLength : secondLength;
        static_assert (firstLength >= 1 && secondLength >= 0 && numLanes <= 4, "four lanes at most");

        // Stage of a lane within its chain.
        static constexpr int stageOf (int lane) noexcept { return lane < firstLength ? lane : lane - firstLength; }

        // Where a lane's next input comes from, as an index of __builtin_shufflevector (next,
        // outputs): a channel's next sample (element 0 or 1 of next) for a chain's first stage,
        // the output of the lane before (4 + lane - 1) for the others.
        static constexpr int sourceOf (int lane) noexcept
        {
            return lane == 0 ? 0 : (lane == firstLength && secondLength > 0 ? 1 : 4 + lane - 1);
        }
    };

    // One or two channels through chains of stages, software-pipelined: in step t stage k of a
    // chain works on sample t - k, each stage in its own lane (the first channel's stages in lanes
    // 0 ... firstLength - 1, the second's after them). Each stage's output moves on to the next
    // stage's lane for the following step. The first and last steps of a block keep the states
    // of the stages that have no sample in them. Lanes past the last stage run on zero
    // coefficients, and nothing reads them. states[] holds the lanes' states in lane order.
    // secondLength 0 runs the first channel alone. Needs numSamples >= 1 and distinct buffers.
    template <int firstLength, int secondLength>
    TQR_ALWAYS_INLINE void processLanes (BiquadState* const* states, float* const* channels, int numSamples) noexcept
    {
        using Layout = LaneLayout<firstLength, secondLength>;
        constexpr int numLanes = Layout::numLanes;
        constexpr int longest = Layout::longest;

        float lanes[7][4] = {};
        int stageOfLane[4] = {};

        for (int lane = 0; lane < numLanes; ++lane)
        {
            const auto& state = *states[lane];
            lanes[0][lane] = state.coefficients.b0;
            lanes[1][lane] = state.coefficients.b1;
            lanes[2][lane] = state.coefficients.b2;
            lanes[3][lane] = state.coefficients.a1;
            lanes[4][lane] = state.coefficients.a2;
            lanes[5][lane] = state.v1;
            lanes[6][lane] = state.v2;
            stageOfLane[lane] = Layout::stageOf (lane);
        }

        Float4 b0, b1, b2, a1, a2, v1, v2;
        Int4 laneStages;
        std::memcpy (&b0, lanes[0], sizeof (b0));
        std::memcpy (&b1, lanes[1], sizeof (b1));
        std::memcpy (&b2, lanes[2], sizeof (b2));
        std::memcpy (&a1, lanes[3], sizeof (a1));
        std::memcpy (&a2, lanes[4], sizeof (a2));
        std::memcpy (&v1, lanes[5], sizeof (v1));
        std::memcpy (&v2, lanes[6], sizeof (v2));
        std::memcpy (&laneStages, stageOfLane, sizeof (laneStages));

        float* const first = channels[0];
        float* const second = channels[secondLength > 0 ? 1 : 0];

        const auto fresh = [&] (int i) noexcept
        {
            if constexpr (secondLength == 0)
                return Float4 { first[i], 0.0f, 0.0f, 0.0f };
            else
                return Float4 { first[i], second[i], 0.0f, 0.0f };
        };

        // The next step's inputs: the channels' next samples for the chains' first stages, each
        // stage's output for the stage after it.
        const auto shift = [] (const Float4& outputs, const Float4& next) noexcept
        {
            return __builtin_shufflevector (next, outputs, Layout::sourceOf (0), Layout::sourceOf (1), Layout::sourceOf (2), Layout::sourceOf (3));
        };

        // The chains' last stages, for the samples they worked on in step t, where those are in
        // the block.
        const auto storeLastStages = [&] (const Float4& outputs, int t, bool inBlock) noexcept
        {
            const auto firstSample = t - (firstLength - 1);

            if (inBlock || (firstSample >= 0 && firstSample < numSamples))
                first[firstSample] = outputs[firstLength - 1];

            if constexpr (secondLength > 0)
            {
                const auto secondSample = t - (secondLength - 1);

                if (inBlock || (secondSample >= 0 && secondSample < numSamples))
                    second[secondSample] = outputs[numLanes - 1];
            }
        };

        Float4 x = shift (Float4 {}, fresh (0));
        Float4 y;

        const auto step = [&]() noexcept
        {
            y = b0 * x + v1;
            v1 = (b1 * x - a1 * y) + v2;
            v2 = b2 * x - a2 * y;
        };

        const auto maskedStep = [&] (int t) noexcept
        {
            const Int4 sample = t - laneStages;
            const Int4 active = (sample >= 0) & (sample < numSamples);
            y = b0 * x + v1;
            const Float4 newV1 = (b1 * x - a1 * y) + v2;
            const Float4 newV2 = b2 * x - a2 * y;
            v1 = active ? newV1 : v1;
            v2 = active ? newV2 : v2;
        };

        const auto finishStep = [&] (int t) noexcept
        {
            storeLastStages (y, t, false);
            x = shift (y, fresh (t + 1 < numSamples ? t + 1 : numSamples - 1));
        };

        const int numSteps = numSamples + longest - 1;
        int t = 0;

        for (; t < longest - 1 && t < numSteps; ++t)
        {
            maskedStep (t);
            finishStep (t);
        }

        // The steady steps: every stage has a sample, and the next input is in the block.
        for (; t < numSamples - 1; ++t)
        {
            step();
            storeLastStages (y, t, true);
            x = shift (y, fresh (t + 1));
        }

        for (; t < numSamples; ++t)
        {
            step();
            finishStep (t);
        }

        for (; t < numSteps; ++t)
        {
            maskedStep (t);
            finishStep (t);
        }

        std::memcpy (lanes[5], &v1, sizeof (v1));
        std::memcpy (lanes[6], &v2, sizeof (v2));

        for (int lane = 0; lane < numLanes; ++lane)
        {
            states[lane]->v1 = snapped (lanes[5][lane]);
            states[lane]->v2 = snapped (lanes[6][lane]);
        }
    }

    void processOne (BiquadState& state, float* data, int numSamples) noexcept
    {
        SimdDispatch::runSerial<processSingle> (&state, data, numSamples);
    }

    template <int firstLength, int secondLength>
    void processRun (BiquadState* const* laneStates, float* const* channels, int numSamples) noexcept
    {
        SimdDispatch::run<processLanes<firstLength, secondLength>> (laneStates, channels, numSamples);
    }

    // A run of one chain of up to four stages.
    void processMonoRun (BiquadState* const* states, int numStates, float* data, int numSamples) noexcept
    {
        float* const channels[] = { data };

        switch (numStates)
        {
            case 1:
                processOne (*states[0], data, numSamples);
                break;
            case 2:
                processRun<2, 0> (states, channels, numSamples);
                break;
            case 3:
                processRun<3, 0> (states, channels, numSamples);
                break;
            default:
                processRun<4, 0> (states, channels, numSamples);
                break;
        }
    }

    // A run of two chains of one or two stages each, side by side.
    void processPairRun (BiquadState* const* firstStates, int numFirst, BiquadState* const* secondStates, int numSecond, float* firstData, float* secondData, int numSamples) noexcept
    {
        float* const channels[] = { firstData, secondData };
        BiquadState* laneStates[4] = {};
        int numLanes = 0;

        for (int s = 0; s < numFirst; ++s)
            laneStates[numLanes++] = firstStates[s];

        for (int s = 0; s < numSecond; ++s)
            laneStates[numLanes++] = secondStates[s];

        if (numFirst == 1 && numSecond == 1)
            processRun<1, 1> (laneStates, channels, numSamples);
        else if (numFirst == 1)
            processRun<1, 2> (laneStates, channels, numSamples);
        else if (numSecond == 1)
            processRun<2, 1> (laneStates, channels, numSamples);
        else
            processRun<2, 2> (laneStates, channels, numSamples);
    }

    void processMonoChain (BiquadState* const* states, int numStates, float* data, int numSamples) noexcept
    {
        for (int first = 0; first < numStates; first += 4)
            processMonoRun (states + first, std::min (numStates - first, 4), data, numSamples);
    }

    void processChains (BiquadState* const* firstStates,
                        int numFirstStates,
                        BiquadState* const* secondStates,
                        int numSecondStates,
                        float* firstData,
                        float* secondData,
                        int numSamples) noexcept
    {
        int first = 0, second = 0;

        // Side by side, up to two stages of each chain at a time, while both have stages left.
        while (first < numFirstStates && second < numSecondStates)
        {
            const auto numFirst = std::min (numFirstStates - first, 2);
            const auto numSecond = std::min (numSecondStates - second, 2);
            processPairRun (firstStates + first, numFirst, secondStates + second, numSecond, firstData, secondData, numSamples);
            first += numFirst;
            second += numSecond;
        }

        processMonoChain (firstStates + first, numFirstStates - first, firstData, numSamples);
        processMonoChain (secondStates + second, numSecondStates - second, secondData, numSamples);
    }
} // namespace

void Biquad::processBlock (BiquadState& state, float* data, int numSamples) noexcept
{
    if (numSamples >= 1)
        processOne (state, data, numSamples);
}

void Biquad::processChain (BiquadState* const* states, int numStates, float* data, int numSamples) noexcept
{
    if (numSamples >= 1)
        processMonoChain (states, numStates, data, numSamples);
}

void Biquad::processChainPair (BiquadState* const* firstStates,
                               BiquadState* const* secondStates,
                               int numStates,
                               float* firstData,
                               float* secondData,
                               int numSamples) noexcept
{
    if (numSamples >= 1)
        processChains (firstStates, numStates, secondStates, numStates, firstData, secondData, numSamples);
}

void Biquad::processPair (BiquadState& first, BiquadState& second, float* firstData, float* secondData, int numSamples) noexcept
{
    BiquadState* firstStates[] = { &first };
    BiquadState* secondStates[] = { &second };
    processChainPair (firstStates, secondStates, 1, firstData, secondData, numSamples);
}
} // namespace TQR
