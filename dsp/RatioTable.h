#pragma once

#include "TableInterpolation.h"

#include <cstdint>

/**
    One compression-ratio curve of the compressor detector: for the level of the compressor's side
    chain it gives the voltage toward which the hold capacitor charges. The steeper the ratio, the
    narrower the side-chain range the curve spans and the higher it climbs.

    A descriptor over a constant table of 32768 single-precision values, entry i belonging to the
    side-chain level minInput + i * step. The five curves (1.5:1, 2:1, 3:1, 4:1, 6:1) are
    compiled-in data; forRatioIndex() gives their descriptors. The compressor model keeps a copy
    of the chosen descriptor and calls lookup() in its per-sample loop.

    Below the second entry a curve holds its first entry (a low plateau just above the rest
    voltage). Above its last entry a rising curve (2:1 ... 6:1) continues geometrically by the
    ratio of its last two entries per step, followed up to heldPosition and held from there. The
    1.5:1 curve, whose last entry lies below the one before it, holds its last entry: its
    continuation would fall, below the rest voltage from about five times the top of its range,
    and compress the loudest input least.
*/
struct RatioTable
{
    /** Entries of each of the five tables. */
    static constexpr std::int32_t tableSize = 32768;

    /** Number of ratio curves, selected by ratio index 0 ... 4. */
    static constexpr int numRatios = 5;

    float minInput;          ///< side-chain level of entry 0
    float maxInput;          ///< side-chain level one step past the last entry
    const float* table;      ///< the curve's constant entries
    std::int32_t size;       ///< number of entries
    float step;              ///< side-chain level between two entries, in single precision
    float scale;             ///< entries per unit of side-chain level, 1 / step in single precision

    /** Where a rising curve's gain solve starts to collapse, in whole steps past the last entry,
        for a compressor attack coefficient c: collapseIntercept - collapseSlope * ln c (both 0
        for the falling 1.5:1 curve, which cannot collapse: it is followed for no step at any c,
        and holds its last entry). See setAttackCoefficient(). */
    double collapseIntercept;
    double collapseSlope; ///< steps the onset moves per factor e the coefficient falls (see collapseIntercept)

    /** The table position from which the continuation holds its value: size - 1 plus the whole
        steps it is followed past the last entry. The compiled-in descriptors follow nothing
        (size - 1); setAttackCoefficient() sets it for the attack a rising curve is used with,
        and leaves the 1.5:1 curve on its last entry. */
    std::int32_t heldPosition;

    /** A descriptor over `size` entries spanning minInput ... maxInput whose gain solve collapses
        from collapseIntercept - collapseSlope * ln c steps past its last entry. */
    static constexpr RatioTable make (float minInput, float maxInput, const float* table, std::int32_t size, double collapseIntercept, double collapseSlope) noexcept
    {
        const float step = (maxInput - minInput) / (float) size;
        return RatioTable { minInput, maxInput, table, size, step, 1.0f / step, collapseIntercept, collapseSlope, size - 1 };
    }

    /** Sets heldPosition for the compressor's attack coefficient c (the share of the distance to
        its target the hold capacitor charges in one sample).

        Followed without end, a rising continuation grows so steeply that the gain solve falls
        apart: a pass with the previous sample's gain charges the hold capacitor by about c times
        the target, so far that the gain all but vanishes; the next pass then sees a side chain on
        the curve's low plateau, and the sample ends on the gain it started from with the
        capacitor hardly charged, so the compressor lets go exactly when it is hit hardest. The
        larger c, the lower the target at which that starts. A rising curve is followed for four
        fifths of the steps to that onset at c (as a line in ln c fitted below the onsets measured
        with the model's own solve at every rate and attack it runs at) and held from there, so
        that every side chain the solve handles at this rate and attack follows the curve exactly,
        and a louder one never gives a lower target. The falling 1.5:1 curve holds its last entry
        at every c. Side-chain levels too large for an int, and infinity, take the held value as
        well. Coefficients below 1e-9 (0 and NaN included) count as 1e-9. Computes a logarithm
        per rising curve: call it when the attack or the rate changes, not per sample. */
    void setAttackCoefficient (double attackCoefficient) noexcept;

    /** The descriptor of ratio index 0 ... 4 (1.5:1, 2:1, 3:1, 4:1, 6:1), or nullptr for any
        other index (the model then keeps its current curve). */
    static const RatioTable* forRatioIndex (int ratioIndex) noexcept;

    /** The hold capacitor's target voltage for side-chain level y: entry 0 below the second
        entry (negative levels and NaN included), linear interpolation inside the table, and the
        continuation above it, held from heldPosition on. */
    inline float lookup (float y) const noexcept
    {
        const float position = (y - minInput) * scale;

        if (! (position >= 1.0f))
            return table[0];

        if (position < (float) (size - 1))
            return interpolateTable (table, position);

        return continueAbove (position);
    }

    /** The continuation for a table position at or above the last entry: the last entry times
        (last / previous) raised to the whole number of steps past it, in single precision; from
        heldPosition on (infinity included) the value at heldPosition. */
    float continueAbove (float position) const noexcept;
};

/** The five compiled-in ratio curves, built from the knots in resources/ratio-curve-knots.csv. */
namespace CompRatio1_5
{
    extern const float cCompTable[RatioTable::tableSize]; ///< 1.5:1
}

namespace CompRatio2
{
    extern const float cCompTable[RatioTable::tableSize]; ///< 2:1
}

namespace CompRatio3
{
    extern const float cCompTable[RatioTable::tableSize]; ///< 3:1
}

namespace CompRatio4
{
    extern const float cCompTable[RatioTable::tableSize]; ///< 4:1
}

namespace CompRatio6
{
    extern const float cCompTable[RatioTable::tableSize]; ///< 6:1
}
