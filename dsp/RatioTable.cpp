#include "RatioTable.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Every curve starts at the same side-chain level; the end of its range sets its slope.
    constexpr float firstInput = 0.192982f;

    constexpr RatioTable descriptors[RatioTable::numRatios] = {
        RatioTable::make (firstInput, 2.89394f, CompRatio1_5::cCompTable, RatioTable::tableSize),
        RatioTable::make (firstInput, 1.77716f, CompRatio2::cCompTable, RatioTable::tableSize),
        RatioTable::make (firstInput, 1.06922f, CompRatio3::cCompTable, RatioTable::tableSize),
        RatioTable::make (firstInput, 0.721888f, CompRatio4::cCompTable, RatioTable::tableSize),
        RatioTable::make (firstInput, 0.50401f, CompRatio6::cCompTable, RatioTable::tableSize),
    };
}

const RatioTable* RatioTable::forRatioIndex (int ratioIndex) noexcept
{
    if (ratioIndex < 0 || ratioIndex >= numRatios)
        return nullptr;

    return &descriptors[ratioIndex];
}

float RatioTable::continueAbove (float position) const noexcept
{
    const float last = table[size - 1];
    const float perStep = last / table[size - 2];

    // Whole steps past the last entry. Kept in float so that positions beyond the range of an
    // int (and infinity) continue the curve instead of wrapping around.
    const float stepsPast = std::trunc (position) - (float) (size - 1);
    const float continued = last * std::pow (perStep, stepsPast);

    return std::min (continuationCeiling, std::max (last, continued));
}
