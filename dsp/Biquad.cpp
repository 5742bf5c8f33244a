#include "Biquad.h"

#include "SimdDispatch.h"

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

    // numChannels channels through the same numStages stages, software-pipelined: in step t stage
    // k works on sample t - k, each stage of each channel in its own lane (stage s, channel c in
    // lane numChannels s + c). Each stage's output moves on to the next stage's lanes for the
    // following step. The first and last numStages - 1 steps of a block keep the states of the
    // stages that have no sample in them. Lanes past the last stage run on zero coefficients, and
    // nothing reads them. states[] holds the lanes' states in lane order. Needs numSamples >= 1
    // and distinct buffers.
    template <int numChannels, int numStages>
    TQR_ALWAYS_INLINE void processLanes (BiquadState* const* states, float* const* channels, int numSamples) noexcept
    {
        constexpr int numLanes = numChannels * numStages;
        static_assert (numChannels >= 1 && numChannels <= 2 && numLanes <= 4, "four lanes at most");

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
            stageOfLane[lane] = lane / numChannels;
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
        float* const second = channels[numChannels - 1];

        const auto fresh = [&] (int i) noexcept
        {
            if constexpr (numChannels == 1)
                return Float4 { first[i], 0.0f, 0.0f, 0.0f };
            else
                return Float4 { first[i], second[i], 0.0f, 0.0f };
        };

        // The next step's inputs: the channels' next samples for the first stage, each stage's
        // output for the stage after it.
        const auto shift = [] (const Float4& outputs, const Float4& next) noexcept
        {
            if constexpr (numStages == 1)
                return next;
            else if constexpr (numChannels == 1)
                return __builtin_shufflevector (next, outputs, 0, 4, 5, 6);
            else
                return __builtin_shufflevector (next, outputs, 0, 1, 4, 5);
        };

        const auto storeLastStage = [&] (const Float4& outputs, int i) noexcept
        {
            constexpr int lane = (numStages - 1) * numChannels;
            first[i] = outputs[lane];

            if constexpr (numChannels == 2)
                second[i] = outputs[lane + 1];
        };

        Float4 x = fresh (0);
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
            if (t >= numStages - 1)
                storeLastStage (y, t - (numStages - 1));

            x = shift (y, fresh (t + 1 < numSamples ? t + 1 : numSamples - 1));
        };

        const int numSteps = numSamples + numStages - 1;
        int t = 0;

        for (; t < numStages - 1 && t < numSteps; ++t)
        {
            maskedStep (t);
            finishStep (t);
        }

        // The steady steps: every stage has a sample, and the next input is in the block.
        for (; t < numSamples - 1; ++t)
        {
            step();
            storeLastStage (y, t - (numStages - 1));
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

    template <int numChannels, int numStages>
    void processRun (BiquadState* const* laneStates, float* const* channels, int numSamples) noexcept
    {
        SimdDispatch::run<processLanes<numChannels, numStages>> (laneStates, channels, numSamples);
    }
} // namespace

void Biquad::processBlock (BiquadState& state, float* data, int numSamples) noexcept
{
    if (numSamples >= 1)
        processOne (state, data, numSamples);
}

void Biquad::processChain (BiquadState* const* states, int numStates, float* data, int numSamples) noexcept
{
    if (numSamples < 1)
        return;

    float* const channels[] = { data };

    for (int first = 0; first < numStates;)
    {
        const auto remaining = numStates - first;
        const auto* run = states + first;

        switch (remaining)
        {
            case 1:
                processOne (*run[0], data, numSamples);
                break;
            case 2:
                processRun<1, 2> (run, channels, numSamples);
                break;
            case 3:
                processRun<1, 3> (run, channels, numSamples);
                break;
            default:
                processRun<1, 4> (run, channels, numSamples);
                break;
        }

        first += remaining < 4 ? remaining : 4;
    }
}

void Biquad::processChainPair (BiquadState* const* firstStates,
                               BiquadState* const* secondStates,
                               int numStates,
                               float* firstData,
                               float* secondData,
                               int numSamples) noexcept
{
    if (numSamples < 1)
        return;

    float* const channels[] = { firstData, secondData };

    for (int first = 0; first < numStates; first += 2)
    {
        BiquadState* laneStates[] = { firstStates[first], secondStates[first], nullptr, nullptr };

        if (first + 1 < numStates)
        {
            laneStates[2] = firstStates[first + 1];
            laneStates[3] = secondStates[first + 1];
            processRun<2, 2> (laneStates, channels, numSamples);
        }
        else
        {
            processRun<2, 1> (laneStates, channels, numSamples);
        }
    }
}

void Biquad::processPair (BiquadState& first, BiquadState& second, float* firstData, float* secondData, int numSamples) noexcept
{
    BiquadState* firstStates[] = { &first };
    BiquadState* secondStates[] = { &second };
    processChainPair (firstStates, secondStates, 1, firstData, secondData, numSamples);
}
} // namespace TQR
