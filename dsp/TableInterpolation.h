#pragma once

/**
    Linear interpolation in a table of single-precision entries, the read of every curve the
    detector circuit tabulates (the diode bridge's gain, the ratio curves): at a position p whose
    whole part i is an entry below the last, (1 - f) entries[i] + f entries[i + 1] with f = p - i,
    all in single precision and in that order.
*/
inline float interpolateTable (const float* entries, float position) noexcept
{
    const int index = (int) position;
    const float fraction = position - (float) index;
    return (1.0f - fraction) * entries[index] + fraction * entries[index + 1];
}
