#include "OrvaneK77RTransfo.h"

#include "VectorOps.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace
{
    // out[i] = current[i] - leak previous[i]: the differentiator once its input row is known.
    void differentiate (double* __restrict out, const double* __restrict current, const double* __restrict previous, double leak, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = current[i] - leak * previous[i];
    }
}

void OrvaneK77RTransfo::prepareToPlay (double sampleRate, int numChannels, int maxBlockSize)
{
    const auto period = 1.0 / sampleRate;

    envelopeAttack = 1.0 - std::exp (-period / 0.005);
    envelopeDecay = 1.0 - envelopeAttack;
    driveScale = 90.0 / sampleRate;
    fluxScale = 700.0 / sampleRate;

    // Kept in this form: the leak is the complement of the complement, rounded twice.
    const auto leak = 1.0 - (1.0 - std::exp (-period / 0.0025));

    while (! channelStates.empty())
        channelStates.pop_back();

    channelStates.resize ((std::size_t) std::max (numChannels, 0));

    for (auto& state : channelStates)
    {
        state.integratorLeak = leak;
        state.differentiatorLeak = leak;
    }

    ensureScratch (maxBlockSize);
}

void OrvaneK77RTransfo::ensureScratch (int numSamples)
{
    if (numSamples <= scratchCapacity)
        return;

    scratch.assign ((std::size_t) numScratchRows * (std::size_t) numSamples, 0.0);
    scratchCapacity = numSamples;
}

void OrvaneK77RTransfo::processSamples (float* data, int numSamples, int channel) noexcept
{
    if (numSamples <= 0)
        return;

    jassert (channel >= 0 && channel < getNumChannels());

    // Long silence would otherwise leave the integrator and the envelope decaying through the
    // subnormal range, where every operation on them is many times slower.
    const juce::ScopedNoDenormals noDenormals;

    ensureScratch (numSamples);

    auto& state = channelStates[(std::size_t) channel];
    const auto n = numSamples;

    double* const rowA = scratch.data();
    double* const rowB = rowA + scratchCapacity;
    double* const rowC = rowB + scratchCapacity;

    // rowA = x, the input in double precision.
    TQR::VectorOps::convert (rowA, data, n);

    // 1. Integrator, rowB = y: y[i] = x[i] + leak y[i - 1].
    {
        const auto leak = state.integratorLeak;
        auto y = state.flux;

        for (int i = 0; i < n; ++i)
        {
            y = rowA[i] + leak * y;
            rowB[i] = y;
        }

        state.flux = y;
    }

    // 2. Envelope input, rowA = d = |x| + |fluxScale y|.
    TQR::VectorOps::multiply (rowC, rowB, fluxScale, n);
    TQR::VectorOps::abs (rowC, n);
    TQR::VectorOps::abs (rowA, n);
    TQR::VectorOps::add (rowA, rowC, n);

    // 3. Envelope follower, rowA = e: e[i] = decay e[i - 1] + (attack d[i]).
    TQR::VectorOps::multiply (rowA, envelopeAttack, n);

    {
        const auto decay = envelopeDecay;
        auto e = state.envelope;

        for (int i = 0; i < n; ++i)
        {
            e = decay * e + rowA[i];
            rowA[i] = e;
        }

        state.envelope = e;
    }

    // 4. Drive, rowC = h = driveScale / max (e, floor).
    TQR::VectorOps::thresholdBelow (rowA, envelopeFloor, n);
    TQR::VectorOps::divide (rowC, driveScale, rowA, n);

    // 5. Saturation, rowA = p = 1.4 y - 0.4 (tanh (h y + 0.002) - 0.002) / h, in exactly this
    //    order. The 0.002 shift makes silence come out as a tiny constant rather than zeros.
    TQR::VectorOps::multiply (rowA, rowB, 1.4, n);
    TQR::VectorOps::multiply (rowB, rowC, n);
    TQR::VectorOps::add (rowB, 0.002, n);
    TQR::VectorOps::tanh (rowB, n);
    TQR::VectorOps::subtract (rowB, 0.002, n);
    TQR::VectorOps::divide (rowB, rowC, n);
    TQR::VectorOps::multiply (rowB, 0.4, n);
    TQR::VectorOps::subtract (rowA, rowB, n);

    // 6. Differentiator, rowB = out: out[i] = p[i] - leak p[i - 1].
    {
        const auto leak = state.differentiatorLeak;
        rowB[0] = rowA[0] - leak * state.lastSaturated;
        differentiate (rowB + 1, rowA + 1, rowA, leak, n - 1);
        state.lastSaturated = rowA[n - 1];
    }

    // 7. Back to float, over the input.
    TQR::VectorOps::convert (data, rowB, n);
}
