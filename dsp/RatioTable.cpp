#include "RatioTable.h"

#include <cmath>

namespace
{
    // Every curve starts at the same side-chain level; the end of its range sets its slope.
    constexpr float firstInput = 0.192982f;

    // Where each rising curve's gain solve starts to collapse, as a line in the logarithm of
    // the attack coefficient c: onset = intercept - slope * ln c whole steps past the last entry
    // (RatioContinuationBoundTest measures the onset). Measured at the coefficients of every rate
    // and attack the model runs at, from the Fast attack at 8 kHz (c = 0.0206; onsets 269460,
    // 142424, 103206 and 362747 steps for 2:1, 3:1, 4:1 and 6:1) to the Slow attack at 3.072 MHz
    // (c = 1.06e-5; 1024760, 581546, 457992 and 1391315 steps); each line runs through those two
    // ends, lowered by 1000 steps, and lies at 95.5 % of the measured onset or above in between.
    // The slope is some 10 % steeper than the 1 / ln (last / previous) that a fixed critical charge
    // c * target per pass would give: the charge at which the solve falls apart grows as c falls.
    // The falling 1.5:1 curve's line is 0 at every c, so it holds its last entry at every attack:
    // followed down, its target sinks below the rest voltage from about five times the top of its
    // range, where the hold capacitor would stop charging and the loudest input would not be
    // compressed at all.
    constexpr double collapseLines[RatioTable::numRatios][2] = {
        { 0.0, 0.0 },
        { -118578.0, 99701.0 },
        { -83596.0, 57965.0 },
        { -79596.0, 46832.0 },
        { -165322.0, 135773.0 },
    };

    // The share of the onset a rising curve is followed for: 76 to 80 % of the measured onset.
    constexpr double followedShare = 0.8;

    constexpr RatioTable descriptors[RatioTable::numRatios] = {
        RatioTable::make (firstInput, 2.89394f, CompRatio1_5::cCompTable, RatioTable::tableSize, collapseLines[0][0], collapseLines[0][1]),
        RatioTable::make (firstInput, 1.77716f, CompRatio2::cCompTable, RatioTable::tableSize, collapseLines[1][0], collapseLines[1][1]),
        RatioTable::make (firstInput, 1.06922f, CompRatio3::cCompTable, RatioTable::tableSize, collapseLines[2][0], collapseLines[2][1]),
        RatioTable::make (firstInput, 0.721888f, CompRatio4::cCompTable, RatioTable::tableSize, collapseLines[3][0], collapseLines[3][1]),
        RatioTable::make (firstInput, 0.50401f, CompRatio6::cCompTable, RatioTable::tableSize, collapseLines[4][0], collapseLines[4][1]),
    };

    // The smallest attack coefficient taken as it is; smaller ones (0 included, and not a number)
    // count as this one. It belongs to a rate some ten thousand times the highest the model runs
    // at, and keeps the held targets far inside the single-precision range.
    constexpr double smallestCoefficient = 1.0e-9;

    // Whole steps a curve is followed past its last entry at attack coefficient c (none where
    // the line gives none).
    std::int32_t stepsFollowed (const RatioTable& curve, double attackCoefficient) noexcept
    {
        const double c = attackCoefficient > smallestCoefficient ? attackCoefficient : smallestCoefficient;
        const double steps = followedShare * (curve.collapseIntercept - curve.collapseSlope * std::log (c));
        return steps > 0.0 ? (std::int32_t) steps : 0;
    }
}

const RatioTable* RatioTable::forRatioIndex (int ratioIndex) noexcept
{
    if (ratioIndex < 0 || ratioIndex >= numRatios)
        return nullptr;

    return &descriptors[ratioIndex];
}

void RatioTable::setAttackCoefficient (double attackCoefficient) noexcept
{
    heldPosition = size - 1 + stepsFollowed (*this, attackCoefficient);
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
