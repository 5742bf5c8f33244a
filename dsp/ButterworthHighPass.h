#pragma once

#include "SVFilter.h"

namespace TQR
{
/**
    One channel of a second-order Butterworth high-pass that can be switched off, as a side-chain
    filter is: off, it leaves the signal and its state untouched, and a new design switches it on
    again with the state it had. Starts off, at rest. Takes no lock: set it up only while it is
    not processing.

    Its response is the bilinear transform of s^2 / (s^2 + sqrt (2) s + 1), prewarped to the
    corner f, which as a normalised section is

        k = tan (pi f / sr),  b0 = 1 / (1 + sqrt (2) k + k^2),  b1 = -2 b0,  b2 = b0,
        a1 = 2 (k^2 - 1) b0,  a2 = (1 - sqrt (2) k + k^2) b0.

    It is not run as that section. Its poles lie within 2 pi f / sr of z = 1 (8e-5 for 20 Hz
    at 16 x 96 kHz), and whether they are a complex pair inside the unit circle at all rests on
    a1^2 - 4 a2, about -2 (2 pi f / sr)^2 (-1.3e-8 there): far below the rounding of a
    single-precision a1 and a2 near -2 and 1 (1e-7). Rounded to float, the section's poles land
    on or outside the circle at low corners and high rates, and its response is off well before
    that. So it runs as the trapezoidal state-variable filter with the same transfer function
    (integrator gain g = k, damping sqrt (2), the high-pass output x - sqrt (2) band - low), in
    double precision: its coefficients keep their full relative precision however small the
    corner is against the rate, its states are the two integrators, and its poles stay inside
    the circle at any rate.
*/
class ButterworthHighPass
{
public:
    /** Butterworth damping: 1 / Q with Q = 1 / sqrt (2). */
    static constexpr double damping = 1.4142135623730951;

    /** The high-pass at a corner frequency in Hz (limited below the Nyquist frequency as
        IIRFilter::limitedCorner() does) and a sample rate, as state-variable coefficients
        (SVHighPass, g = tan (pi f / sr)) with both integrators at 0. */
    static SVFilterState design (double frequency, double sampleRate) noexcept;

    /** Takes the coefficients of a design and switches the filter on; the integrators keep
        their state. */
    void setDesign (const SVFilterState& designed) noexcept;

    /** Switches the filter off; the design and the state stay. */
    void makeInactive() noexcept { active = false; }

    /** Clears the integrators. */
    void reset() noexcept
    {
        state.ic1eq = 0.0;
        state.ic2eq = 0.0;
    }

    /** Whether the filter is on. */
    bool isActive() const noexcept { return active; }

    /** The design last set, with the integrators' state. */
    const SVFilterState& getState() const noexcept { return state; }

    /** Filters a block in place when on (SVFilterBase::processBlock()); does nothing when off. */
    void processSamples (float* data, int numSamples) noexcept
    {
        if (active)
            SVFilterBase::processBlock (state, data, numSamples);
    }

    /** The state when the filter is on, nullptr when it is off: for running it as a stage of a
        chain (SVFilterBase::processChain(), FilterCascade::processWithHead()). */
    SVFilterState* activeState() noexcept { return active ? &state : nullptr; }

private:
    SVFilterState state;
    bool active = false;
};
} // namespace TQR
