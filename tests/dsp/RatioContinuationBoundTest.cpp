// Where the ratio curves stop following their continuation. Followed without end, a rising
// curve's continuation drives the six-pass gain solve apart: a pass with the previous gain charges
// the hold capacitor so far that the gain all but vanishes, the next pass sees the side chain on
// the curve's low plateau, and the sample ends on the gain it started from with the capacitor
// hardly charged. These tests run the model's own solve, one sample at a time, from a grid of
// starting states (hold capacitor from 0 to 10 V, previous gain the gain of that voltage or below
// it, and the state after a preparation: 0 V and a gain of 1) over side chains from the top of
// the curve's range up to a million times it and infinity, at the largest attack coefficient the
// model has (Fast at 8 kHz, no oversampling): with the curves as they are no sample collapses,
// and each is followed for four fifths of the way to the onset measured that way.

#include "CompressorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace CompressorTestSupport;

namespace
{
constexpr double worstRate = 8000.0;

struct Probe
{
    std::unique_ptr<TQRK77RCompressor> model;
    RatioTable curve;

    Probe (int ratioIndex, double rate, int compressMode)
    {
        OrvaneK77RData settings;
        settings.compressMode = compressMode;
        settings.limitMode = 0;
        settings.ratioIndex = ratioIndex;
        settings.thresholdDb = -20.0;
        settings.compRecoveryIndex = 0;
        model = makeModel (rate, 1, settings);
        curve = model->ratioTable;
    }

    // One sample from hold voltage s1 and previous gain p0, the external side chain at `level`
    // (in the units of the compressor's side chain before the threshold gain): whether it ends on
    // the plateau's charge (at most) although at the gain it ends on the side chain lies above
    // the curve's range, where the target is above s1.
    bool collapses (double s1, double p0, float level)
    {
        auto& m = *model;
        m.compressorCap.state = s1;
        m.compressorAutoCap.state = 0.0;
        m.limiterCap.state = 0.0;
        m.limiterAutoCap.state = 0.0;
        m.limiterPreCap.state = 0.0;
        m.lastGain = p0;

        float main = 0.0f;
        float external = (float) (level / m.calibrationGain);
        float* channels[] = { &main, &external };
        m.processSamples (channels, 1, 1);

        const double a = (double) ((0.0f + external) * (float) m.calibrationGain);
        const double charged = m.compressorCap.state - (m.restVoltage - s1) * m.compReleaseCoef;
        const double plateau = std::max (s1, s1 + ((double) curve.table[0] - s1) * m.compAttackCoef);

        const float yEnd = (float) ((a * m.lastGain) * m.thresholdGain);
        const float positionEnd = (yEnd - curve.minInput) * curve.scale;
        const bool shouldCharge = positionEnd >= (float) (curve.size - 1) && (double) curve.lookup (yEnd) > s1;

        return shouldCharge && charged <= plateau + 1.0e-12;
    }

    // Whether any state of the grid collapses with the curve followed for stepsFollowed steps.
    bool anyCollapse (std::int32_t stepsFollowed, std::string& where)
    {
        model->ratioTable = RatioTable::make (curve.minInput, curve.maxInput, curve.table, curve.size, stepsFollowed);

        const double restGain = model->restGain;
        const double top = (double) curve.maxInput / (restGain * model->thresholdGain);

        std::vector<float> levels;
        for (int i = 0; i < 240; ++i)
            levels.push_back ((float) (top * std::pow (10.0, 6.0 * i / 239.0)));
        levels.push_back (std::numeric_limits<float>::max());
        levels.push_back (std::numeric_limits<float>::infinity());

        std::vector<std::pair<double, double>> states { { 0.0, 1.0 } };

        for (int k = 0; k <= 40; ++k)
        {
            const double s1 = k == 0 ? TQRK77RCompressor::defaultRestVoltage : 0.25 * k;
            const double gainThere = (double) model->bridgeTable.lookup ((float) s1);

            for (double share : { 1.0, 0.8, 0.5 })
                states.push_back ({ s1, share * gainThere });
        }

        for (const auto& [s1, p0] : states)
            for (float level : levels)
                if (collapses (s1, p0, level))
                {
                    where = "s1 " + std::to_string (s1) + " V, previous gain " + std::to_string (p0) + ", level " + std::to_string (level);
                    return true;
                }

        return false;
    }
};

std::int32_t stepsFollowedBy (const RatioTable& curve)
{
    return curve.heldPosition - (curve.size - 1);
}

const char* const ratioNames[] = { "1.5:1", "2:1", "3:1", "4:1", "6:1" };
} // namespace

TEST (RatioContinuationBound, RisingCurvesHoldBeforeTheGainSolveCanCollapse)
{
    for (int r = 1; r < RatioTable::numRatios; ++r)
    {
        for (const auto& [rate, mode] : { std::pair { worstRate, 2 }, std::pair { 48000.0, 2 }, std::pair { 768000.0, 1 } })
        {
            Probe probe (r, rate, mode);
            std::string where;
            EXPECT_FALSE (probe.anyCollapse (stepsFollowedBy (probe.curve), where))
                << ratioNames[r] << " at " << rate << " Hz collapses: " << where;
        }
    }
}

// The measurement behind the hold: the fewest steps past the last entry from which some state of
// the grid collapses at the worst rate, found by bisection. Each rising curve is followed for
// 80 % of it (rounded down to a thousand steps): safely below the onset, and not far below it.
TEST (RatioContinuationBound, RisingCurvesAreFollowedForFourFifthsOfTheMeasuredOnset)
{
    for (int r = 1; r < RatioTable::numRatios; ++r)
    {
        Probe probe (r, worstRate, 2);
        std::string where;
        std::int32_t below = 0;
        std::int32_t onset = 1 << 22;
        ASSERT_TRUE (probe.anyCollapse (onset, where)) << ratioNames[r];

        while (onset - below > 1)
        {
            const auto middle = (below + onset) / 2;
            (probe.anyCollapse (middle, where) ? onset : below) = middle;
        }

        const auto steps = stepsFollowedBy (probe.curve);
        EXPECT_LE (steps, onset * 4 / 5) << ratioNames[r] << ": collapses from " << onset << " steps";
        EXPECT_GT (steps, onset * 4 / 5 - 1000) << ratioNames[r] << ": collapses from " << onset << " steps";
    }
}

// The falling curve is followed over the same side-chain span as the others: as far up as the
// rising curve followed furthest, and no further than a step past that.
TEST (RatioContinuationBound, FallingCurveIsFollowedToTheHighestLevelTheRisingCurvesReach)
{
    const auto levelOfHold = [] (const RatioTable& curve)
    { return (double) curve.minInput + (double) curve.heldPosition * (double) curve.step; };

    double highest = 0.0;

    for (int r = 1; r < RatioTable::numRatios; ++r)
        highest = std::max (highest, levelOfHold (*RatioTable::forRatioIndex (r)));

    const auto& falling = *RatioTable::forRatioIndex (0);
    EXPECT_LE (levelOfHold (falling), highest);
    EXPECT_GT (levelOfHold (falling) + (double) falling.step, highest);
}
