#pragma once

#include "TableInterpolation.h"

#include <array>

/**
    The diode-bridge gain element's transfer curve: the gain the bridge passes for a given
    control voltage (the larger of the compressor's and the limiter's hold-capacitor voltages).

    The curve is a closed formula, func(): a log-shaped fall from -33.65 dB at 0 V, bent down by a
    soft-plus term above about 2.8 V, its positive part compressed by a rational step, and cut to
    silence at -100 dB. The per-sample loop of the circuit model reads it through lookup(), a
    linear interpolation in a table of 32768 points over 0 ... 10 V that the constructor computes.
    Voltages outside the table (from 9.99969 V up, -1/3276.8 V or below, NaN) fall back to the
    formula.

    The table lives inside the object (about 128 kB), so the model that owns one needs no
    allocation for it.
*/
class TQRDiodeBridgeLUT
{
public:
    /** Number of table entries. */
    static constexpr int tableSize = 32768;

    /** Control voltage of entry 0. */
    static constexpr float minInput = 0.0f;

    /** Control voltage one step past the last entry. */
    static constexpr float maxInput = 10.0f;

    /** Voltage between two entries: 10 / 32768. */
    static constexpr float step = (maxInput - minInput) / (float) tableSize;

    /** Entries per volt, the inverse of step. */
    static constexpr float scale = 3276.8f;

    /** Computes the table: entry k holds func (10 k / 32768). */
    TQRDiodeBridgeLUT() noexcept;

    /** The bridge's gain (linear) for control voltage x, from the formula. 0 where the gain is
        -100 dB or lower, for very large voltages and for NaN. */
    static float func (float x) noexcept;

    /** The tabulated gain for control voltage v: linear interpolation between the two entries
        around v, or func (v) where v lies outside the table. Cheap enough for the per-sample
        gain solve, which calls it up to six times per sample. */
    inline float lookup (float v) const noexcept
    {
        const float position = (v - minInput) * scale;

        if (covers (position))
            return interpolateTable (table.data(), position);

        return func (v);
    }

    /** Whether a table position (control voltage times scale) lies inside the table:
        0 <= (int) position < tableSize - 1, tested without converting values that do not fit an
        int; NaN lies outside. */
    static bool covers (float position) noexcept { return position > -1.0f && position < (float) (tableSize - 1); }

    /** The computed entries, entry k for control voltage k * step. */
    const std::array<float, tableSize>& getTable() const noexcept { return table; }

private:
    std::array<float, tableSize> table;
};
