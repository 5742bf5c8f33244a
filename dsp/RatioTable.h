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
    voltage). Above its last entry it continues geometrically by the ratio of its last two entries
    per step: the rising curves (2:1 ... 6:1) climb on, the 1.5:1 curve, whose last entry lies
    below the one before it, falls. The continuation is followed up to heldPosition and its value
    there is held from then on.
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

    /** The table position from which the continuation holds its value: size - 1 plus the whole
        steps it is followed past the last entry.

        Followed without end, a rising continuation grows so steeply that the gain solve falls
        apart: a pass with the previous sample's gain drives the hold capacitor so far that the
        gain all but vanishes, the next pass then sees a side chain on the curve's low plateau,
        and the sample ends on the gain it started from with the capacitor hardly charged, so the
        compressor lets go exactly when it is hit hardest. Each rising curve is followed to a
        position safely below the lowest one from which that can happen (measured with the
        model's own solve at its largest attack coefficient, the Fast attack at 8 kHz, with the
        hold capacitor anywhere from 0 to 10 V) and held from there, so that a louder side chain
        never gives a lower target. The falling 1.5:1 curve cannot collapse; it is followed up to
        the highest side-chain level a rising curve is followed to. Side-chain levels too large
        for an int, and infinity, take the held value as well. */
    std::int32_t heldPosition;

    /** A descriptor over `size` entries spanning minInput ... maxInput, its continuation followed
        for stepsFollowed whole steps past the last entry. */
    static constexpr RatioTable make (float minInput, float maxInput, const float* table, std::int32_t size, std::int32_t stepsFollowed) noexcept
    {
        const float step = (maxInput - minInput) / (float) size;
        return RatioTable { minInput, maxInput, table, size, step, 1.0f / step, size - 1 + stepsFollowed };
    }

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
