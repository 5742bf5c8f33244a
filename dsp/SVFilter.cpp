#include "SVFilter.h"

#include "SimdDispatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

namespace TQR
{
namespace
{
    constexpr double pi = 3.141592653589793238;

    inline void flushTinyState (double& value) noexcept
    {
        if (std::abs (value) < SVFilterBase::stateFloor)
            value = 0.0;
    }
} // namespace

SVFilterBase::SVFilterBase (FilterTypeValues designType, double designFrequency, double designQ, double designGain) noexcept
    : Filter (designType, designFrequency, designQ, designGain)
{
}

SVFilterState SVFilterBase::design (int type, double frequency, double q, double gain, double sampleRate) noexcept
{
    SVFilterState s;
    s.type = type;

    const auto w = pi * frequency / sampleRate;
    const auto A = std::sqrt (gain);
    const auto prewarped = std::tanh (w);

    switch (type)
    {
        case SVLowPass:
            s.g = prewarped;
            s.k = 1.0 / q;
            s.m0 = 0.0;
            s.m1 = 0.0;
            s.m2 = 1.0;
            break;

        case SVBandPass:
            s.g = prewarped;
            s.k = 1.0 / q;
            s.m0 = 0.0;
            s.m1 = 1.0;
            s.m2 = 0.0;
            break;

        case SVHighPass:
            s.g = prewarped;
            s.k = 1.0 / q;
            s.m0 = 1.0;
            s.m1 = -s.k;
            s.m2 = -1.0;
            break;

        case SVPeak:
            s.g = prewarped;
            s.k = 1.0 / q;
            s.m0 = 1.0;
            s.m1 = -s.k;
            s.m2 = -2.0;
            break;

        case SVBell:
            s.g = prewarped;
            s.k = 1.0 / (q * A);
            s.m0 = 1.0;
            s.m1 = s.k * (A * A - 1.0);
            s.m2 = 0.0;
            break;

        case SVLowShelf:
            s.g = prewarped / std::sqrt (A);
            s.k = 1.0 / q;
            s.m0 = 1.0;
            s.m1 = s.k * (A - 1.0);
            s.m2 = A * A - 1.0;
            break;

        case SVHighShelf:
            s.g = std::sqrt (A) * prewarped;
            s.k = 1.0 / q;
            s.m0 = A * A;
            s.m1 = A * s.k * (1.0 - A);
            s.m2 = 1.0 - A * A;
            break;

        default:
            // SVNone (and anything that is no state-variable design): all zero, silence.
            return s;
    }

    s.a1 = 1.0 / (1.0 + s.g * (s.g + s.k));
    s.a2 = s.g * s.a1;
    s.a3 = s.g * s.a2;
    return s;
}

void SVFilterBase::prepare (double newSampleRate, int newNumChannels)
{
    Effect::prepare (newSampleRate, newNumChannels);

    const auto designed = design (type, frequency, q, gain, newSampleRate);

    channelStates.clear();
    channelStates.assign ((size_t) (newNumChannels > 0 ? newNumChannels : 0), designed);
}

void SVFilterBase::release()
{
    channelStates.clear();
    channelStates.shrink_to_fit();
}

void SVFilterBase::process (float* data, int numSamples, int channel)
{
    if (auto* state = stateFor (channel); state != nullptr && numSamples >= 1)
        processBlock (*state, data, numSamples);
}

namespace
{
    // Runs a block through numStages stages in a row, sample by sample: each stage's output is
    // rounded to float and fed to the next, exactly as running the stages one block after the
    // other would, but the stages' feedback loops overlap in the processor instead of each
    // waiting for the whole block of the one before. With unitInputShare every stage's m0 is 1,
    // and m0 x is x itself (exactly: a product by 1 is its operand).
    template <int numStages, bool unitInputShare>
    TQR_ALWAYS_INLINE void processChainOf (SVFilterState* const* states, float* data, int numSamples) noexcept
    {
        double a1[numStages], a2[numStages], a3[numStages];
        double m0[numStages], m1[numStages], m2[numStages];
        double ic1eq[numStages], ic2eq[numStages];

        for (int s = 0; s < numStages; ++s)
        {
            a1[s] = states[s]->a1;
            a2[s] = states[s]->a2;
            a3[s] = states[s]->a3;
            m0[s] = states[s]->m0;
            m1[s] = states[s]->m1;
            m2[s] = states[s]->m2;
            ic1eq[s] = states[s]->ic1eq;
            ic2eq[s] = states[s]->ic2eq;
        }

#pragma GCC unroll 2
        for (int i = 0; i < numSamples; ++i)
        {
            auto sample = data[i];

            for (int s = 0; s < numStages; ++s)
            {
                const auto x = (double) sample;
                const auto u = x - ic2eq[s];
                const auto band = a1[s] * ic1eq[s] + a2[s] * u;
                const auto low = ic2eq[s] + a2[s] * ic1eq[s] + a3[s] * u;
                ic1eq[s] = 2.0 * band - ic1eq[s];
                ic2eq[s] = 2.0 * low - ic2eq[s];
                if constexpr (unitInputShare)
                    sample = (float) ((m1[s] * band + x) + m2[s] * low);
                else
                    sample = (float) ((m1[s] * band + m0[s] * x) + m2[s] * low);
            }

            data[i] = sample;
        }

        for (int s = 0; s < numStages; ++s)
        {
            flushTinyState (ic1eq[s]);
            flushTinyState (ic2eq[s]);
            states[s]->ic1eq = ic1eq[s];
            states[s]->ic2eq = ic2eq[s];
        }
    }

    // Whether every stage of a run passes its input with weight 1 (high-pass, peak, bell and
    // low shelf).
    bool unitInputShares (SVFilterState* const* states, int numStates) noexcept
    {
        for (int s = 0; s < numStates; ++s)
            if (states[s]->m0 != 1.0)
                return false;

        return true;
    }

    template <int numStages>
    void processChainRun (SVFilterState* const* states, float* data, int numSamples) noexcept
    {
        if (unitInputShares (states, numStages))
            SimdDispatch::run<processChainOf<numStages, true>> (states, data, numSamples);
        else
            SimdDispatch::run<processChainOf<numStages, false>> (states, data, numSamples);
    }

    //==============================================================================
    // Two channels through chains of numStages and secondStages stages (the second no longer than
    // the first), software-pipelined: in each step stage k works on sample i - k, so that the
    // stages no longer wait for each other within a sample and all of them run side by side in
    // the lanes of vector registers of width doubles, one lane per stage and channel (stage s,
    // channel c in lane 2 s + c of the run, width / 2 stages per register). Each stage's output is
    // rounded to float, as in processChainOf(), and moves on to the next stage's lanes for the
    // following step. The first and last numStages - 1 steps of a block keep the states of stages
    // that have no sample in them. Lanes without a stage (the second chain's beyond its length,
    // and any past the last register's stages) run on zero coefficients, and nothing reads them.
    //
    // Each lane performs exactly the operations of processChainOf() in the same order, and the
    // vector instructions round every lane as the scalar ones do, so each channel comes out bit
    // for bit as processChainOf() gives it. Built with width 2 for SSE2 and 4 for AVX2;
    // unitInputShare as in processChainOf().
    using Double2 = double __attribute__ ((vector_size (16)));
    using Double4 = double __attribute__ ((vector_size (32)));
    using Float4 = float __attribute__ ((vector_size (16)));

    template <int width>
    struct LaneTypes;

    template <>
    struct LaneTypes<2>
    {
        using Doubles = Double2;
        using Mask = long long __attribute__ ((vector_size (16)));
    };

    template <>
    struct LaneTypes<4>
    {
        using Doubles = Double4;
        using Mask = long long __attribute__ ((vector_size (32)));
    };

    // Conversions between a register of doubles and the floats of its lanes (the first two of
    // four for width 2). Written so that g++ makes each one instruction: the widening element by
    // element, the narrowing of two with SSE2's own conversion (which the generic one would
    // follow with a needless clearing of the upper half).
    TQR_ALWAYS_INLINE void widen (Double2& d, const Float4& f) noexcept { d = Double2 { f[0], f[1] }; }
    TQR_ALWAYS_INLINE void widen (Double4& d, const Float4& f) noexcept { d = Double4 { f[0], f[1], f[2], f[3] }; }
    TQR_ALWAYS_INLINE Float4 narrow (const Double2& d) noexcept
    {
#if defined(__SSE2__)
        return __builtin_ia32_cvtpd2ps (d);
#else
        return Float4 { (float) d[0], (float) d[1], 0.0f, 0.0f };
#endif
    }
    TQR_ALWAYS_INLINE Float4 narrow (const Double4& d) noexcept { return __builtin_convertvector(d, Float4); }

    template <int width, int numStages, int secondStages, bool unitInputShare>
    struct PipelinedPair
    {
        static_assert (secondStages >= 1 && secondStages <= numStages, "the second chain is the shorter one");

        using Doubles = typename LaneTypes<width>::Doubles;
        using Floats = Float4;
        using Mask = typename LaneTypes<width>::Mask;

        static constexpr int stagesPerRegister = width / 2;
        static constexpr int numRegisters = (numStages + stagesPerRegister - 1) / stagesPerRegister;

        // Per register: coefficients, states, the stage number of each lane, and the rounded
        // inputs of the next step.
        Doubles a1[numRegisters], a2[numRegisters], a3[numRegisters];
        Doubles m0[numRegisters], m1[numRegisters], m2[numRegisters];
        Doubles ic1eq[numRegisters], ic2eq[numRegisters];
        Doubles stageOfLane[numRegisters];
        Floats inputs[numRegisters];

        // Lane 2 s + c of the run holds stage s of channel c; lanes without a stage stay 0.
        static TQR_ALWAYS_INLINE void gather (double SVFilterState::*member, Doubles* registers, SVFilterState* const* first, SVFilterState* const* second) noexcept
        {
            double lanes[numRegisters * width] = {};

            for (int stage = 0; stage < numStages; ++stage)
            {
                lanes[2 * stage] = first[stage]->*member;

                if (stage < secondStages)
                    lanes[2 * stage + 1] = second[stage]->*member;
            }

            std::memcpy (registers, lanes, sizeof (lanes));
        }

        // One step of every stage, keeping the states of lanes outside activeMask when masked.
        template <bool masked>
        TQR_ALWAYS_INLINE void step (Floats outputs[numRegisters], const Mask* activeMasks) noexcept
        {
            for (int r = 0; r < numRegisters; ++r)
            {
                Doubles x;
                widen (x, inputs[r]);
                const auto u = x - ic2eq[r];
                const auto band = a1[r] * ic1eq[r] + a2[r] * u;
                const auto low = ic2eq[r] + a2[r] * ic1eq[r] + a3[r] * u;
                const auto newIc1eq = 2.0 * band - ic1eq[r];
                const auto newIc2eq = 2.0 * low - ic2eq[r];

                if constexpr (masked)
                {
                    ic1eq[r] = activeMasks[r] ? newIc1eq : ic1eq[r];
                    ic2eq[r] = activeMasks[r] ? newIc2eq : ic2eq[r];
                }
                else
                {
                    ic1eq[r] = newIc1eq;
                    ic2eq[r] = newIc2eq;
                }

                if constexpr (unitInputShare)
                    outputs[r] = narrow ((m1[r] * band + x) + m2[r] * low);
                else
                    outputs[r] = narrow ((m1[r] * band + m0[r] * x) + m2[r] * low);
            }
        }

        // Every stage's output becomes the next stage's input; the first stage takes the two
        // channels' next samples.
        TQR_ALWAYS_INLINE void shift (const Floats outputs[numRegisters], float first, float second) noexcept
        {
            const Floats fresh { first, second, 0.0f, 0.0f };

            if constexpr (width == 2)
            {
                for (int r = numRegisters - 1; r > 0; --r)
                    inputs[r] = outputs[r - 1];

                inputs[0] = fresh;
            }
            else
            {
                for (int r = numRegisters - 1; r > 0; --r)
                    inputs[r] = __builtin_shufflevector (outputs[r - 1], outputs[r], 2, 3, 4, 5);

                inputs[0] = __builtin_shufflevector (fresh, outputs[0], 0, 1, 4, 5);
            }
        }

        // The lane of each chain's last stage.
        static TQR_ALWAYS_INLINE float firstOutput (const Floats outputs[numRegisters]) noexcept
        {
            return outputs[(numStages - 1) / stagesPerRegister][((numStages - 1) % stagesPerRegister) * 2];
        }

        static TQR_ALWAYS_INLINE float secondOutput (const Floats outputs[numRegisters]) noexcept
        {
            return outputs[(secondStages - 1) / stagesPerRegister][((secondStages - 1) % stagesPerRegister) * 2 + 1];
        }
    };

    // Needs numSamples >= 1. The second chain's last stage is secondStages - 1: its sample i
    // comes out in step i + secondStages - 1, before the first chain's.
    template <int width, int numStages, int secondStages, bool unitInputShare>
    TQR_ALWAYS_INLINE void processPairOf (SVFilterState* const* first, SVFilterState* const* second, float* firstData, float* secondData, int numSamples) noexcept
    {
        using Pipeline = PipelinedPair<width, numStages, secondStages, unitInputShare>;
        using Floats = typename Pipeline::Floats;
        using Mask = typename Pipeline::Mask;
        constexpr int numRegisters = Pipeline::numRegisters;

        Pipeline p;

        p.gather (&SVFilterState::a1, p.a1, first, second);
        p.gather (&SVFilterState::a2, p.a2, first, second);
        p.gather (&SVFilterState::a3, p.a3, first, second);
        p.gather (&SVFilterState::m0, p.m0, first, second);
        p.gather (&SVFilterState::m1, p.m1, first, second);
        p.gather (&SVFilterState::m2, p.m2, first, second);
        p.gather (&SVFilterState::ic1eq, p.ic1eq, first, second);
        p.gather (&SVFilterState::ic2eq, p.ic2eq, first, second);

        {
            double stages[numRegisters * width];

            for (int lane = 0; lane < numRegisters * width; ++lane)
                stages[lane] = (double) (lane / 2);

            std::memcpy (p.stageOfLane, stages, sizeof (stages));
        }

        for (int r = 0; r < numRegisters; ++r)
            p.inputs[r] = Floats {};

        p.inputs[0][0] = firstData[0];
        p.inputs[0][1] = secondData[0];

        // Step t: stage k works on sample t - k, when that is a sample of the block.
        const auto numSteps = numSamples + numStages - 1;
        Floats outputs[numRegisters];

        const auto maskedStep = [&] (int t)
        {
            Mask active[numRegisters];

            for (int r = 0; r < numRegisters; ++r)
            {
                const auto sample = (double) t - p.stageOfLane[r];
                active[r] = (sample >= 0.0) & (sample < (double) numSamples);
            }

            p.template step<true> (outputs, active);
        };

        const auto finishStep = [&] (int t)
        {
            const auto firstLast = t - (numStages - 1);
            const auto secondLast = t - (secondStages - 1);

            if (firstLast >= 0)
                firstData[firstLast] = Pipeline::firstOutput (outputs);

            if (secondLast >= 0 && secondLast < numSamples)
                secondData[secondLast] = Pipeline::secondOutput (outputs);

            const auto next = t + 1 < numSamples ? t + 1 : numSamples - 1;
            p.shift (outputs, firstData[next], secondData[next]);
        };

        int t = 0;

        for (; t < numStages - 1 && t < numSteps; ++t)
        {
            maskedStep (t);
            finishStep (t);
        }

        // The steady steps: every stage has a sample, and the next input is in the block.
        for (; t < numSamples - 1; ++t)
        {
            p.template step<false> (outputs, nullptr);
            firstData[t - (numStages - 1)] = Pipeline::firstOutput (outputs);
            secondData[t - (secondStages - 1)] = Pipeline::secondOutput (outputs);
            p.shift (outputs, firstData[t + 1], secondData[t + 1]);
        }

        for (; t < numSamples; ++t)
        {
            p.template step<false> (outputs, nullptr);
            finishStep (t);
        }

        for (; t < numSteps; ++t)
        {
            maskedStep (t);
            finishStep (t);
        }

        double ic1eq[numRegisters * width], ic2eq[numRegisters * width];
        std::memcpy (ic1eq, p.ic1eq, sizeof (ic1eq));
        std::memcpy (ic2eq, p.ic2eq, sizeof (ic2eq));

        for (int stage = 0; stage < numStages; ++stage)
        {
            for (int channel = 0; channel < (stage < secondStages ? 2 : 1); ++channel)
            {
                auto* state = (channel == 0 ? first : second)[stage];
                flushTinyState (ic1eq[2 * stage + channel]);
                flushTinyState (ic2eq[2 * stage + channel]);
                state->ic1eq = ic1eq[2 * stage + channel];
                state->ic2eq = ic2eq[2 * stage + channel];
            }
        }
    }

    template <int numStages, int secondStages = numStages>
    void processPairRun (SVFilterState* const* first, SVFilterState* const* second, float* firstData, float* secondData, int numSamples) noexcept
    {
        if (unitInputShares (first, numStages) && unitInputShares (second, secondStages))
            SimdDispatch::run<processPairOf<2, numStages, secondStages, true>, processPairOf<4, numStages, secondStages, true>> (first, second, firstData, secondData, numSamples);
        else
            SimdDispatch::run<processPairOf<2, numStages, secondStages, false>, processPairOf<4, numStages, secondStages, false>> (first, second, firstData, secondData, numSamples);
    }

    // A run of a chain of numStages stages beside a shorter one of numSecondStates stages
    // (secondStages and up).
    template <int numStages, int secondStages = 1>
    void processUnevenPairRun (SVFilterState* const* first, SVFilterState* const* second, int numSecondStates, float* firstData, float* secondData, int numSamples) noexcept
    {
        if constexpr (secondStages < numStages)
        {
            if (numSecondStates == secondStages)
                processPairRun<numStages, secondStages> (first, second, firstData, secondData, numSamples);
            else
                processUnevenPairRun<numStages, secondStages + 1> (first, second, numSecondStates, firstData, secondData, numSamples);
        }
    }
} // namespace

void SVFilterBase::processBlock (SVFilterState& state, float* data, int numSamples) noexcept
{
    auto* states = &state;
    processChain (&states, 1, data, numSamples);
}

namespace
{
    // Walks a chain of stages as its runs are processed: a stage without a design silences the
    // block (infinities and NaN included), and the designed stages between go in runs of up to
    // four, each run handed to runOf (std::integral_constant<int, length>, index of its first
    // stage).
    template <typename Silence, typename RunOf>
    void forEachRun (SVFilterState* const* states, int numStates, Silence&& silence, RunOf&& runOf)
    {
        for (int first = 0; first < numStates;)
        {
            if (states[first]->type == SVNone)
            {
                silence();
                ++first;
                continue;
            }

            int run = 1;

            while (first + run < numStates && run < 4 && states[first + run]->type != SVNone)
                ++run;

            switch (run)
            {
                case 1:
                    runOf (std::integral_constant<int, 1> {}, first);
                    break;
                case 2:
                    runOf (std::integral_constant<int, 2> {}, first);
                    break;
                case 3:
                    runOf (std::integral_constant<int, 3> {}, first);
                    break;
                default:
                    runOf (std::integral_constant<int, 4> {}, first);
                    break;
            }

            first += run;
        }
    }
} // namespace

void SVFilterBase::processChain (SVFilterState* const* states, int numStates, float* data, int numSamples) noexcept
{
    forEachRun (
        states,
        numStates,
        [&] { std::fill (data, data + numSamples, 0.0f); },
        [&] (auto length, int first) { processChainRun<decltype (length)::value> (states + first, data, numSamples); });
}

void SVFilterBase::processChainPair (SVFilterState* const* firstStates,
                                     SVFilterState* const* secondStates,
                                     int numStates,
                                     float* firstData,
                                     float* secondData,
                                     int numSamples) noexcept
{
    // Side by side where every position has the same design in both chains. (An empty block
    // only tidies the states, which processChain() does.)
    bool sideBySide = numSamples >= 1;

    for (int s = 0; s < numStates; ++s)
        sideBySide = sideBySide && firstStates[s]->type == secondStates[s]->type;

    if (! sideBySide)
    {
        processChain (firstStates, numStates, firstData, numSamples);
        processChain (secondStates, numStates, secondData, numSamples);
        return;
    }

    forEachRun (
        firstStates,
        numStates,
        [&]
        {
            std::fill (firstData, firstData + numSamples, 0.0f);
            std::fill (secondData, secondData + numSamples, 0.0f);
        },
        [&] (auto length, int first)
        { processPairRun<decltype (length)::value> (firstStates + first, secondStates + first, firstData, secondData, numSamples); });
}

void SVFilterBase::processChainPair (SVFilterState* const* firstStates,
                                     int numFirstStates,
                                     SVFilterState* const* secondStates,
                                     int numSecondStates,
                                     float* firstData,
                                     float* secondData,
                                     int numSamples) noexcept
{
    if (numFirstStates == numSecondStates)
    {
        processChainPair (firstStates, secondStates, numFirstStates, firstData, secondData, numSamples);
        return;
    }

    // The longer chain goes first.
    if (numFirstStates < numSecondStates)
    {
        std::swap (firstStates, secondStates);
        std::swap (numFirstStates, numSecondStates);
        std::swap (firstData, secondData);
    }

    const auto allDesigned = [] (SVFilterState* const* states, int numStates)
    {
        for (int s = 0; s < numStates; ++s)
            if (states[s]->type == SVNone)
                return false;

        return true;
    };

    // Side by side where both chains are short runs of designed stages.
    const bool sideBySide = numSamples >= 1 && numSecondStates >= 1 && numFirstStates <= 4
                            && allDesigned (firstStates, numFirstStates) && allDesigned (secondStates, numSecondStates);

    if (! sideBySide)
    {
        processChain (firstStates, numFirstStates, firstData, numSamples);
        processChain (secondStates, numSecondStates, secondData, numSamples);
        return;
    }

    switch (numFirstStates)
    {
        case 2:
            processUnevenPairRun<2> (firstStates, secondStates, numSecondStates, firstData, secondData, numSamples);
            break;
        case 3:
            processUnevenPairRun<3> (firstStates, secondStates, numSecondStates, firstData, secondData, numSamples);
            break;
        default:
            processUnevenPairRun<4> (firstStates, secondStates, numSecondStates, firstData, secondData, numSamples);
            break;
    }
}

template class SVFilter<SVLowPass>;
template class SVFilter<SVBandPass>;
template class SVFilter<SVHighPass>;
template class SVFilter<SVPeak>;
template class SVFilter<SVNone>;
template class SVFilter<SVBell>;
template class SVFilter<SVLowShelf>;
template class SVFilter<SVHighShelf>;
} // namespace TQR
