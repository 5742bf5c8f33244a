#include "OrvaneK77RTransfo.h"

#include "SimdDispatch.h"
#include "TanhApproximation.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

// The steps of the model (numbered as in the class comment) run in four passes over the block:
// - steps 1 to 3, the two recurrences (integrator and envelope follower) side by side in one
//   serial loop, so that their latencies overlap;
// - step 4 and step 5 up to the clamped tanh argument, element-wise;
// - the rest of step 5 (tanh and the saturated flux), element-wise;
// - steps 6 and 7, element-wise.
// The element-wise passes run on __restrict rows so that g++ vectorises them, in the SSE2 or the
// AVX2 build (see SimdDispatch.h). Every element gets exactly the operations of the model, in its
// order, so the results are those of one loop per operation.
namespace
{
    struct Coefficients
    {
        double integratorLeak, fluxScale, envelopeAttack, envelopeDecay, driveScale, floor;
    };

    // Steps 1 to 3: y[i] = x[i] + leak y[i - 1]; e[i] = decay e[i - 1] + attack (|x[i]| +
    // |fluxScale y[i]|). Takes the last y and e from state and leaves the new ones there.
    TQR_ALWAYS_INLINE void integrateAndFollow (const float* __restrict x,
                                               double* __restrict y,
                                               double* __restrict e,
                                               const Coefficients* coefficients,
                                               OrvaneK77RTransfo::TransfoChannelState* state,
                                               int n) noexcept
    {
        const auto leak = coefficients->integratorLeak;
        const auto fluxScale = coefficients->fluxScale;
        const auto attack = coefficients->envelopeAttack;
        const auto decay = coefficients->envelopeDecay;
        auto flux = state->flux;
        auto envelope = state->envelope;

#pragma GCC unroll 4
        for (int i = 0; i < n; ++i)
        {
            const auto input = (double) x[i];
            flux = input + leak * flux;
            y[i] = flux;
            envelope = decay * envelope + attack * (std::abs (input) + std::abs (fluxScale * flux));
            e[i] = envelope;
        }

        state->flux = flux;
        state->envelope = envelope;
    }

    // Step 4, h[i] = driveScale / max (e[i], floor), and step 5 up to the tanh: linear[i] =
    // 1.4 y[i] over e, the tanh argument h[i] y[i] + 0.002, clamped, over y.
    TQR_ALWAYS_INLINE void driveAndArgument (double* __restrict eThenLinear,
                                             double* __restrict yThenArgument,
                                             double* __restrict h,
                                             const Coefficients* coefficients,
                                             int n) noexcept
    {
        const auto driveScale = coefficients->driveScale;
        const auto floor = coefficients->floor;

        for (int i = 0; i < n; ++i)
        {
            const auto e = eThenLinear[i];
            const auto drive = driveScale / (e < floor ? floor : e);
            const auto y = yThenArgument[i];
            h[i] = drive;
            eThenLinear[i] = 1.4 * y;
            yThenArgument[i] = TQR::TanhApproximation::clamp (drive * y + 0.002);
        }
    }

    // Step 5 from the tanh: p[i] = linear[i] - ((tanh (argument[i]) - 0.002) / h[i]) 0.4, over
    // linear.
    TQR_ALWAYS_INLINE void saturate (double* __restrict linearThenP, const double* __restrict argument, const double* __restrict h, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            linearThenP[i] = linearThenP[i] - ((TQR::TanhApproximation::ofClamped (argument[i]) - 0.002) / h[i]) * 0.4;
    }

    // Steps 6 and 7 for i >= 1: out[i] = (float) (p[i] - leak p[i - 1]).
    TQR_ALWAYS_INLINE void differentiate (const double* __restrict p, float* __restrict out, double leak, int n) noexcept
    {
        for (int i = 1; i < n; ++i)
            out[i] = (float) (p[i] - leak * p[i - 1]);
    }
} // namespace

void OrvaneK77RTransfo::prepareToPlay (double sampleRate, int numChannels, int maxBlockSize)
{
    const auto period = 1.0 / sampleRate;

    envelopeAttack = 1.0 - std::exp (-period / 0.005);
    envelopeDecay = 1.0 - envelopeAttack;
    driveScale = 90.0 / sampleRate;
    fluxScale = 700.0 / sampleRate;

    // Kept in this form: the leak is the complement of the complement, rounded twice.
    const auto leak = 1.0 - (1.0 - std::exp (-period / 0.0025));

    TransfoChannelState fresh;
    fresh.integratorLeak = leak;
    fresh.differentiatorLeak = leak;
    channelStates.assign ((std::size_t) std::max (numChannels, 0), fresh);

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

    const Coefficients coefficients { state.integratorLeak, fluxScale, envelopeAttack, envelopeDecay, driveScale, envelopeFloor };

    // 1. to 3. Integrator and envelope follower: rowB = y, rowA = e. x, the input in double
    //    precision, is read from the float block (the widening is exact).
    TQR::SimdDispatch::runSerial<integrateAndFollow> ((const float*) data, rowB, rowA, &coefficients, &state, n);

    // 4. and 5. Drive and saturation, rowC = h, rowA = p = 1.4 y - 0.4 (tanh (h y + 0.002) -
    //    0.002) / h, evaluated as 1.4 y; h y; + 0.002; tanh; - 0.002; / h; x 0.4; subtracted
    //    from 1.4 y. The 0.002 shift makes silence come out as a tiny constant rather than zeros.
    TQR::SimdDispatch::run<driveAndArgument> (rowA, rowB, rowC, &coefficients, n);
    TQR::SimdDispatch::run<saturate> (rowA, (const double*) rowB, (const double*) rowC, n);

    // 6. and 7. Differentiator, written back over the input as float:
    //    out[i] = p[i] - leak p[i - 1].
    const auto leak = state.differentiatorLeak;
    data[0] = (float) (rowA[0] - leak * state.lastSaturated);
    TQR::SimdDispatch::run<differentiate> ((const double*) rowA, data, leak, n);
    state.lastSaturated = rowA[n - 1];
}
