/*
 * Turns a corner frequency into state-variable high-pass coefficients, and lets a channel take a
 * new design without losing its integrator state.
 */
#include "ButterworthHighPass.h"

#include "IIRFilter.h"

#include <cmath>

namespace TQR
{
SVFilterState ButterworthHighPass::design (double frequency, double sampleRate) noexcept
{
    constexpr double pi = 3.141592653589793238;
    const auto corner = IIRFilter::limitedCorner (frequency, sampleRate);

    SVFilterState s;
    s.type = SVHighPass;
    s.g = std::tan (pi * corner / sampleRate);
    s.k = damping;
    s.m0 = 1.0;
    s.m1 = -damping;
    s.m2 = -1.0;
    s.a1 = 1.0 / (1.0 + s.g * (s.g + s.k));
    s.a2 = s.g * s.a1;
    s.a3 = s.g * s.a2;
    return s;
}

void ButterworthHighPass::setDesign (const SVFilterState& designed) noexcept
{
    // The integrators are saved first because the copy of the design overwrites them, so the
    // filter carries on from where it was.
    const auto ic1eq = state.ic1eq;
    const auto ic2eq = state.ic2eq;
    state = designed;
    state.ic1eq = ic1eq;
    state.ic2eq = ic2eq;
    active = true;
}
} // namespace TQR
