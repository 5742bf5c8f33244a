#include "SVFilter.h"

#include <cmath>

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

template class SVFilter<SVLowPass>;
template class SVFilter<SVBandPass>;
template class SVFilter<SVHighPass>;
template class SVFilter<SVPeak>;
template class SVFilter<SVNone>;
template class SVFilter<SVBell>;
template class SVFilter<SVLowShelf>;
template class SVFilter<SVHighShelf>;
} // namespace TQR
