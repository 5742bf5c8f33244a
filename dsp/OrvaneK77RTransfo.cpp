#include "OrvaneK77RTransfo.h"

#include "VectorOps.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

// Each step of the model (numbered as in the class comment) is one loop over the whole block,
// on __restrict rows so that g++ vectorises all but the two recurrences. A step that is several
// element-wise operations does them in one pass, in the model's order for every element: the
// results are exactly those of one vector routine per operation, with far fewer passes over
// memory (measured: 20 to 30 % less time than one routine per operation).
namespace
{
    // Step 1, the integrator: y[i] = x[i] + leak y[i - 1]. Returns the last y.
    double integrate (const float* __restrict x, double* __restrict y, double leak, double previous, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            previous = (double) x[i] + leak * previous;
            y[i] = previous;
        }

        return previous;
    }

    // Step 2, with the attack product of step 3 formed over the whole block:
    // a[i] = attack (|x[i]| + |fluxScale y[i]|).
    void envelopeInput (const float* __restrict x, const double* __restrict y, double* __restrict a,
                        double fluxScale, double attack, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            a[i] = attack * (std::abs ((double) x[i]) + std::abs (fluxScale * y[i]));
    }

    // Step 3, the envelope follower in place: e[i] = decay e[i - 1] + a[i]. Returns the last e.
    double followEnvelope (double* __restrict e, double decay, double previous, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            previous = decay * previous + e[i];
            e[i] = previous;
        }

        return previous;
    }

    // Step 4: h[i] = driveScale / max (e[i], floor).
    void drive (const double* __restrict e, double* __restrict h, double driveScale, double floor, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const auto limited = e[i] < floor ? floor : e[i];
            h[i] = driveScale / limited;
        }
    }

    // Step 5 up to the tanh: linear[i] = 1.4 y[i], then y[i] becomes h[i] y[i] + 0.002.
    void saturationArgument (double* __restrict y, const double* __restrict h, double* __restrict linear, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            linear[i] = 1.4 * y[i];
            y[i] = h[i] * y[i] + 0.002;
        }
    }

    // Step 5 after the tanh: p[i] = linear[i] - ((t[i] - 0.002) / h[i]) 0.4, in place over linear.
    void saturationResult (double* __restrict p, const double* __restrict t, const double* __restrict h, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            p[i] = p[i] - ((t[i] - 0.002) / h[i]) * 0.4;
    }

    // Steps 6 and 7 for i >= 1: out[i] = (float) (p[i] - leak p[i - 1]).
    void differentiate (const double* __restrict p, float* __restrict out, double leak, int n) noexcept
    {
        for (int i = 1; i < n; ++i)
            out[i] = (float) (p[i] - leak * p[i - 1]);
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

    // x, the input in double precision, is read from the float block by steps 1 and 2 (the
    // widening is exact).

    // 1. Integrator, rowB = y.
    state.flux = integrate (data, rowB, state.integratorLeak, state.flux, n);

    // 2. Envelope input, rowA = attack d = attack (|x| + |fluxScale y|).
    envelopeInput (data, rowB, rowA, fluxScale, envelopeAttack, n);

    // 3. Envelope follower, rowA = e.
    state.envelope = followEnvelope (rowA, envelopeDecay, state.envelope, n);

    // 4. Drive, rowC = h = driveScale / max (e, floor).
    drive (rowA, rowC, driveScale, envelopeFloor, n);

    // 5. Saturation, rowA = p = 1.4 y - 0.4 (tanh (h y + 0.002) - 0.002) / h, evaluated as
    //    1.4 y; h y; + 0.002; tanh; - 0.002; / h; x 0.4; subtracted from 1.4 y. The 0.002 shift
    //    makes silence come out as a tiny constant rather than zeros.
    saturationArgument (rowB, rowC, rowA, n);
    TQR::VectorOps::tanh (rowB, n);
    saturationResult (rowA, rowB, rowC, n);

    // 6. and 7. Differentiator, written back over the input as float:
    //    out[i] = p[i] - leak p[i - 1].
    const auto leak = state.differentiatorLeak;
    data[0] = (float) (rowA[0] - leak * state.lastSaturated);
    differentiate (rowA, data, leak, n);
    state.lastSaturated = rowA[n - 1];
}
