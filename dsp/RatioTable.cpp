#include "RatioTable.h"

#include <cmath>

namespace
{
    // Every curve starts at the same side-chain level; the end of its range sets its slope.
    constexpr float firstInput = 0.192982f;

    // Whole steps past the last entry that each continuation is followed before it holds (see
    // RatioTable::heldPosition). A rising curve's gain solve can end a sample on the gain it
    // started from, at 8 kHz with the Fast attack, from 269460 steps on (2:1), 142424 (3:1),
    // 103206 (4:1) and 362747 (6:1); each is followed for 80 % of that, rounded down to a
    // thousand steps (RatioContinuationBoundTest measures and checks it). They then hold 47, 45,
    // 41 and 61 V, from 6.9, 3.8, 2.8 and 6.5 times the top of their ranges. The falling 1.5:1
    // curve is followed up to the side-chain level where the 2:1 curve holds (12.17), the highest
    // of them, where it has come down to 0.216 V.
    constexpr std::int32_t stepsFollowed[RatioTable::numRatios] = { 112554, 215000, 113000, 82000, 290000 };

    constexpr RatioTable descriptors[RatioTable::numRatios] = {
        RatioTable::make (firstInput, 2.89394f, CompRatio1_5::cCompTable, RatioTable::tableSize, stepsFollowed[0]),
        RatioTable::make (firstInput, 1.77716f, CompRatio2::cCompTable, RatioTable::tableSize, stepsFollowed[1]),
        RatioTable::make (firstInput, 1.06922f, CompRatio3::cCompTable, RatioTable::tableSize, stepsFollowed[2]),
        RatioTable::make (firstInput, 0.721888f, CompRatio4::cCompTable, RatioTable::tableSize, stepsFollowed[3]),
        RatioTable::make (firstInput, 0.50401f, CompRatio6::cCompTable, RatioTable::tableSize, stepsFollowed[4]),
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

    // Whole steps past the last entry; positions from heldPosition on (those too large for an
    // int and infinity among them) count as heldPosition.
    const std::int32_t whole = position < (float) heldPosition ? (std::int32_t) position : heldPosition;

    return last * std::pow (perStep, (float) (whole - (size - 1)));
}
