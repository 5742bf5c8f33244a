/*
 * Moves a value linearly toward a target over a fixed number of samples. setTarget() starts or
 * stops a ramp, snap() derives the length from the sample rate and jumps to the target, and run()
 * writes per-sample values into a row while counting remaining down.
 */
#include "LinearRamp.h"

#include <algorithm>
#include <cmath>

void LinearRamp::setTarget (double newTarget) noexcept
{
    const auto distance = newTarget - current;

    if (std::abs (distance) < 1.0e-6)
    {
        target = newTarget;
        current = newTarget;
        remaining = 0;
    }
    else if (newTarget != target)
    {
        target = newTarget;
        step = distance / (double) length;
        remaining = length;
    }
}

std::uint16_t LinearRamp::lengthForRate (double sampleRate) noexcept
{
    // At 48000 Hz this gives 4800 samples. Rates above 655350 Hz clamp to 65535.
    const auto samples = std::floor (0.1 * sampleRate);

    // A ramp of 0 samples would divide by zero in setTarget(); NaN and tiny rates land here too.
    if (! (samples >= 1.0))
        return 1;

    return (std::uint16_t) std::min (samples, (double) maxLength);
}

void LinearRamp::snap (double sampleRate) noexcept
{
    length = lengthForRate (sampleRate);
    current = target;
    remaining = 0;
}

void LinearRamp::run (float* row, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    const auto ramped = std::min ((int) remaining, numSamples);
    auto value = current;

    for (int i = 0; i < ramped; ++i)
    {
        value += step;
        row[i] = (float) value;
    }

    current = value;
    remaining = (std::uint16_t) (remaining - ramped);

    std::fill (row + ramped, row + numSamples, (float) value);
}
