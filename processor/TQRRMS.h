#pragma once

#include <algorithm>
#include <cmath>

/**
    The level detector of the input and output meters: the square root of a one-pole average of
    the squared signal with a 0.4 s time constant, tracked by a Newton step per sample. A floor on
    the squared sample keeps the estimate (and the division) away from zero: the lowest steady
    value is the square root of the floor.
*/
struct TQRRMS
{
    double sampleRate = 0.0; ///< host rate the detector was set up for
    double timeConstant = 0.4; ///< seconds
    double coefficient = 0.0; ///< 0.5 (1 - exp (-1 / (timeConstant sampleRate)))
    double value = 1.0e-5; ///< the running level estimate
    double floor = 1.0e-5; ///< smallest squared sample admitted

    /** Sets the detector up for a host rate and restarts it at its floor. */
    void setUp (double rate) noexcept
    {
        sampleRate = rate;
        timeConstant = 0.4;
        coefficient = 0.5 * (1.0 - std::exp (-1.0 / (timeConstant * rate)));
        value = 1.0e-5;
        floor = 1.0e-5;
    }

    /** Takes one sample. */
    void update (float sample) noexcept
    {
        const auto x = (double) sample;
        value = value + coefficient * (std::max (x * x, floor) / value - value);
    }
};
