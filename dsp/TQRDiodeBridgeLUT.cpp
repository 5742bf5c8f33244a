#include "TQRDiodeBridgeLUT.h"

#include <cmath>

TQRDiodeBridgeLUT::TQRDiodeBridgeLUT() noexcept
{
    for (int k = 0; k < tableSize; ++k)
        table[(std::size_t) k] = func (minInput + (float) k * (maxInput - minInput) / (float) tableSize);
}

float TQRDiodeBridgeLUT::func (float x) noexcept
{
    // The precision of every step is part of the curve's sound: single precision throughout,
    // except the soft-plus term, which is formed in double.
    const float logShape = (-0.74f * x + (-2.0f) * std::log (x + 0.6f)) + 0.07f;

    const float softPlusArgument = ((x - 2.8f) * 4.9f) * 0.6f;
    const double softPlus = std::log (1.0 + std::exp ((double) softPlusArgument));

    float e = (float) ((double) logShape + softPlus / (double) -0.6f);
    e = e + 0.5f;

    const float d = e > 0.0f ? e / (1.1727026f * e + 1.0f) : e / 1.0f;
    const float decibels = ((d - 0.5f) - 34.0f) + 0.298f;

    if (decibels > -100.0f)
        return std::pow (10.0f, decibels * 0.05f);

    return 0.0f;
}
