#include "SVFilter.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

const SVFilterState* SVFilterBase::getChannelState (int channel) const noexcept
{
    if (channel < 0 || channel >= (int) channelStates.size())
        return nullptr;

    return &channelStates[(size_t) channel];
}

void SVFilterBase::process (float* data, int numSamples, int channel)
{
    if (numSamples < 1 || channel < 0 || channel >= (int) channelStates.size())
        return;

    processBlock (channelStates[(size_t) channel], data, numSamples);
}

namespace
{
    // Runs a block through numStages stages in a row, sample by sample: each stage's output is
    // rounded to float and fed to the next, exactly as running the stages one block after the
    // other would, but the stages' feedback loops overlap in the processor instead of each
    // waiting for the whole block of the one before.
    template <int numStages>
    void processChainOf (SVFilterState* const* states, float* data, int numSamples) noexcept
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

#if defined(__SSE2__)
    // processChainOf for two channels of the same stages at once, one channel in each lane of a
    // pair of doubles. Each lane performs exactly the scalar operations of processChainOf in the
    // same order, and SSE2's packed arithmetic and conversions round every lane as the scalar
    // instructions do, so each channel comes out bit for bit as processChainOf gives it.
    template <int numStages>
    void processChainPairOf (SVFilterState* const* first, SVFilterState* const* second, float* firstData, float* secondData, int numSamples) noexcept
    {
        __m128d a1[numStages], a2[numStages], a3[numStages];
        __m128d m0[numStages], m1[numStages], m2[numStages];
        __m128d ic1eq[numStages], ic2eq[numStages];

        for (int s = 0; s < numStages; ++s)
        {
            a1[s] = _mm_setr_pd (first[s]->a1, second[s]->a1);
            a2[s] = _mm_setr_pd (first[s]->a2, second[s]->a2);
            a3[s] = _mm_setr_pd (first[s]->a3, second[s]->a3);
            m0[s] = _mm_setr_pd (first[s]->m0, second[s]->m0);
            m1[s] = _mm_setr_pd (first[s]->m1, second[s]->m1);
            m2[s] = _mm_setr_pd (first[s]->m2, second[s]->m2);
            ic1eq[s] = _mm_setr_pd (first[s]->ic1eq, second[s]->ic1eq);
            ic2eq[s] = _mm_setr_pd (first[s]->ic2eq, second[s]->ic2eq);
        }

        const auto two = _mm_set1_pd (2.0);

        for (int i = 0; i < numSamples; ++i)
        {
            // Both channels' samples in the two low float lanes.
            auto samples = _mm_unpacklo_ps (_mm_load_ss (firstData + i), _mm_load_ss (secondData + i));

            for (int s = 0; s < numStages; ++s)
            {
                const auto x = _mm_cvtps_pd (samples);
                const auto u = _mm_sub_pd (x, ic2eq[s]);
                const auto band = _mm_add_pd (_mm_mul_pd (a1[s], ic1eq[s]), _mm_mul_pd (a2[s], u));
                const auto low = _mm_add_pd (_mm_add_pd (ic2eq[s], _mm_mul_pd (a2[s], ic1eq[s])), _mm_mul_pd (a3[s], u));
                ic1eq[s] = _mm_sub_pd (_mm_mul_pd (two, band), ic1eq[s]);
                ic2eq[s] = _mm_sub_pd (_mm_mul_pd (two, low), ic2eq[s]);
                const auto output = _mm_add_pd (_mm_add_pd (_mm_mul_pd (m1[s], band), _mm_mul_pd (m0[s], x)), _mm_mul_pd (m2[s], low));
                samples = _mm_cvtpd_ps (output);
            }

            _mm_store_ss (firstData + i, samples);
            _mm_store_ss (secondData + i, _mm_shuffle_ps (samples, samples, _MM_SHUFFLE (1, 1, 1, 1)));
        }

        for (int s = 0; s < numStages; ++s)
        {
            double lanes[2];

            _mm_storeu_pd (lanes, ic1eq[s]);
            flushTinyState (lanes[0]);
            flushTinyState (lanes[1]);
            first[s]->ic1eq = lanes[0];
            second[s]->ic1eq = lanes[1];

            _mm_storeu_pd (lanes, ic2eq[s]);
            flushTinyState (lanes[0]);
            flushTinyState (lanes[1]);
            first[s]->ic2eq = lanes[0];
            second[s]->ic2eq = lanes[1];
        }
    }
#endif
} // namespace

void SVFilterBase::processBlock (SVFilterState& state, float* data, int numSamples) noexcept
{
    auto* states = &state;
    processChain (&states, 1, data, numSamples);
}

void SVFilterBase::processChain (SVFilterState* const* states, int numStates, float* data, int numSamples) noexcept
{
    while (numStates > 0)
    {
        if (states[0]->type == SVNone)
        {
            // Silence whatever comes in, infinities and NaN included.
            for (int i = 0; i < numSamples; ++i)
                data[i] = 0.0f;

            ++states;
            --numStates;
            continue;
        }

        // The longest run of designed stages, up to four at a time.
        int run = 1;

        while (run < numStates && run < 4 && states[run]->type != SVNone)
            ++run;

        switch (run)
        {
            case 1:
                processChainOf<1> (states, data, numSamples);
                break;
            case 2:
                processChainOf<2> (states, data, numSamples);
                break;
            case 3:
                processChainOf<3> (states, data, numSamples);
                break;
            default:
                processChainOf<4> (states, data, numSamples);
                break;
        }

        states += run;
        numStates -= run;
    }
}

void SVFilterBase::processChainPair (SVFilterState* const* firstStates,
                                     SVFilterState* const* secondStates,
                                     int numStates,
                                     float* firstData,
                                     float* secondData,
                                     int numSamples) noexcept
{
#if defined(__SSE2__)
    bool sameDesigns = true;

    for (int s = 0; s < numStates; ++s)
        sameDesigns = sameDesigns && firstStates[s]->type == secondStates[s]->type;

    if (sameDesigns)
    {
        while (numStates > 0)
        {
            if (firstStates[0]->type == SVNone)
            {
                for (int i = 0; i < numSamples; ++i)
                {
                    firstData[i] = 0.0f;
                    secondData[i] = 0.0f;
                }

                ++firstStates;
                ++secondStates;
                --numStates;
                continue;
            }

            int run = 1;

            while (run < numStates && run < 4 && firstStates[run]->type != SVNone)
                ++run;

            switch (run)
            {
                case 1:
                    processChainPairOf<1> (firstStates, secondStates, firstData, secondData, numSamples);
                    break;
                case 2:
                    processChainPairOf<2> (firstStates, secondStates, firstData, secondData, numSamples);
                    break;
                case 3:
                    processChainPairOf<3> (firstStates, secondStates, firstData, secondData, numSamples);
                    break;
                default:
                    processChainPairOf<4> (firstStates, secondStates, firstData, secondData, numSamples);
                    break;
            }

            firstStates += run;
            secondStates += run;
            numStates -= run;
        }

        return;
    }
#endif

    processChain (firstStates, numStates, firstData, numSamples);
    processChain (secondStates, numStates, secondData, numSamples);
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
