#pragma once

#include <cmath>

/**
    One resistor-capacitor network of the compressor/limiter's detector: a capacitor that is
    charged or discharged through a resistance, stepped once per sample.

    The step is backward Euler: in one sample the capacitor voltage moves by the fraction
    T / (R C + T) of its distance to the voltage it is driven toward (T the sample period), which
    is stable for every resistance and matches the network's time constant R C at rates well
    above 1 / (R C). The stage caches the coefficient of the last resistance asked for, so a
    steady setting costs no division.
*/
struct RCStage
{
    double capacitance = 0.0; ///< farad
    double resistance = 0.0; ///< the stage's own resistance in ohm
    double coefficient = 0.0; ///< per-sample coefficient for the stage's own resistance
    double sampleRate = 44100.0; ///< rate of the last setSampleRate()
    double samplePeriod = 1.0 / 44100.0; ///< 1 / sampleRate
    double state = 0.0; ///< the capacitor's voltage
    double lastResistance = 0.0; ///< resistance of the last coefficientFor() request
    double lastCoefficient = 0.0; ///< coefficient of the last coefficientFor() request

    /** The fraction of the remaining distance the voltage moves in one sample period when the
        capacitor is charged through resistance r. */
    static double coefficientOf (double r, double capacitance, double samplePeriod) noexcept
    {
        return samplePeriod / (r * capacitance + samplePeriod);
    }

    /** The per-sample coefficient for resistance r, recomputed only when r differs from the
        resistance of the previous request. */
    double coefficientFor (double r) noexcept
    {
        if (r != lastResistance)
        {
            lastResistance = r;
            lastCoefficient = coefficientOf (r, capacitance, samplePeriod);
        }

        return lastCoefficient;
    }

    /** Sets the rate, forgets the cached coefficient, computes the coefficient of the stage's
        own resistance and sets the capacitor voltage to start. */
    void setSampleRate (double rate, double start) noexcept
    {
        sampleRate = rate;
        samplePeriod = 1.0 / rate;
        lastResistance = -resistance;
        coefficient = coefficientFor (resistance);
        state = start;
    }
};

/**
    The compressor's per-channel gain meter: a one-pole smoother (an RC low-pass with a time
    constant of 0.4 s) over the gain the diode bridge applies on each sample. The processor's
    Control meter shows the mean of the channels' values relative to the gain at rest.
*/
struct ChannelGainMeter
{
    /** Time constant of the smoother in seconds. */
    static constexpr double timeConstant = 0.4;

    double value = 0.0; ///< the smoothed gain
    double inCoef = 0.0; ///< share of the new gain per sample
    double keepCoef = 1.0; ///< share of the previous value per sample, 1 - inCoef

    /** Sets the coefficients for a rate; the value stays. */
    void setSampleRate (double rate) noexcept
    {
        inCoef = 1.0 - std::exp ((1.0 / rate) / -timeConstant);
        keepCoef = 1.0 - inCoef;
    }

    /** Takes the gain of one sample. */
    void push (double gain) noexcept { value = inCoef * gain + keepCoef * value; }
};
