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

void SVFilterBase::processBlock (SVFilterState& state, float* data, int numSamples) noexcept
{
    if (state.type == SVNone)
    {
        // Silence whatever comes in, infinities and NaN included.
        for (int i = 0; i < numSamples; ++i)
            data[i] = 0.0f;

        return;
    }

    const auto a1 = state.a1, a2 = state.a2, a3 = state.a3;
    const auto m0 = state.m0, m1 = state.m1, m2 = state.m2;
    auto ic1eq = state.ic1eq;
    auto ic2eq = state.ic2eq;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = (double) data[i];
        const auto u = x - ic2eq;
        const auto band = a1 * ic1eq + a2 * u;
        const auto low = ic2eq + a2 * ic1eq + a3 * u;
        ic1eq = 2.0 * band - ic1eq;
        ic2eq = 2.0 * low - ic2eq;
        data[i] = (float) ((m1 * band + m0 * x) + m2 * low);
    }

    flushTinyState (ic1eq);
    flushTinyState (ic2eq);
    state.ic1eq = ic1eq;
    state.ic2eq = ic2eq;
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
