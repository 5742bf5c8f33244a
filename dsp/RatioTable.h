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
    per step, bounded as described at continuationCeiling.
*/
struct RatioTable
{
    /** Entries of each of the five tables. */
    static constexpr std::int32_t tableSize = 32768;

    /** Number of ratio curves, selected by ratio index 0 ... 4. */
    static constexpr int numRatios = 5;

    /** Highest target voltage the continuation above a table's range can give.

        The hold capacitor cannot charge beyond the top of the diode bridge's control range, and
        followed without bound the geometric continuation overflows for side-chain levels that full
        scale at a low threshold reaches: the gain solve then sees a gain of 0 on one pass, the
        rest gain on the next, and settles on the rest gain, so the compressor would stop
        compressing exactly when it is hit hardest. Bounded here, a louder side chain never gives a
        lower target than a quieter one. */
    static constexpr float continuationCeiling = 10.0f;

    float minInput;          ///< side-chain level of entry 0
    float maxInput;          ///< side-chain level one step past the last entry
    const float* table;      ///< the curve's constant entries
    std::int32_t size;       ///< number of entries
    float step;              ///< side-chain level between two entries, in single precision
    float scale;             ///< entries per unit of side-chain level, 1 / step in single precision

    /** A descriptor over `size` entries spanning minInput ... maxInput. */
    static constexpr RatioTable make (float minInput, float maxInput, const float* table, std::int32_t size) noexcept
    {
        const float step = (maxInput - minInput) / (float) size;
        return RatioTable { minInput, maxInput, table, size, step, 1.0f / step };
    }

    /** The descriptor of ratio index 0 ... 4 (1.5:1, 2:1, 3:1, 4:1, 6:1), or nullptr for any
        other index (the model then keeps its current curve). */
    static const RatioTable* forRatioIndex (int ratioIndex) noexcept;

    /** The hold capacitor's target voltage for side-chain level y: entry 0 below the second
        entry (negative levels and NaN included), linear interpolation inside the table, and the
        bounded continuation above it. */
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
        (last / previous) raised to the whole number of steps past it, in single precision, held
        at or above the last entry and at or below continuationCeiling. */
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
