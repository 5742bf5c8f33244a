// How far the rising ratio curves follow their continuation, at every rate and attack the model
// runs at. Followed without end, a rising curve's continuation drives the six-pass gain solve
// apart: a pass with the previous gain charges the hold capacitor so far that the gain all but
// vanishes, the next pass sees the side chain on the curve's low plateau, and the sample ends on
// the gain it started from with the capacitor hardly charged. These tests run the model's own
// solve, one sample at a time, from a grid of starting states (hold capacitor from 0 to 10 V,
// previous gain the gain of that voltage or below it, and the state after a preparation: 0 V and
// a gain of 1) over side chains from the top of the curve's range up to a million times it and
// infinity. A sample collapses when it ends with the capacitor charged no further than toward the
// plateau although, at the gain it ends on, the side chain lies above the curve's range where the
// target is above the starting voltage. The onset is the fewest steps past the last entry that,
// followed, let some state of the grid collapse. It falls as the attack coefficient grows (the
// Fast attack at the lowest model rate, 8 kHz, has the largest; the Slow attack at 192 kHz
// oversampled 16 times, 3.072 MHz, the smallest). At each rate and attack the model prepares
// for: with the curves as the model sets them no state collapses, the line the hold is derived
// from lies below the onset, and the curves are followed for at least three quarters of it. The
// onsets, found by bisection over the same grid at the model rates from 8 kHz to 3.072 MHz, are
// in RatioTable.cpp; a grid ten times finer in level or in voltage moves them by at most 1.3 %.
// The 1.5:1 curve holds its last entry above its range, and its solve never collapses.

#include "CompressorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using namespace CompressorTestSupport;

namespace
{
struct Probe
{
    std::unique_ptr<TQRK77RCompressor> model;

    Probe (int ratioIndex, double rate, int compressMode)
    {
        OrvaneK77RData settings;
        settings.compressMode = compressMode;
        settings.limitMode = 0;
        settings.ratioIndex = ratioIndex;
        settings.thresholdDb = -20.0;
        settings.compRecoveryIndex = 0;
        model = makeModel (rate, 1, settings);
    }

    // One sample from hold voltage s1 and previous gain p0, the external side chain at `level`
    // (in the units of the compressor's side chain before the threshold gain): whether it ends on
    // the plateau's charge (at most) although at the gain it ends on the side chain lies above
    // the curve's range, where the target is above s1.
    bool collapses (double s1, double p0, float level)
    {
        auto& m = *model;
        const auto& curve = m.ratioTable;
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

    // Whether any state of the grid collapses with the curve followed for stepsFollowed steps
    // past its last entry; the curve is then followed as the model had it again.
    bool anyCollapse (std::int32_t stepsFollowed, std::string& where)
    {
        auto& curve = model->ratioTable;
        const auto shipped = curve.heldPosition;
        curve.heldPosition = curve.size - 1 + stepsFollowed;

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

        bool collapsed = false;

        for (const auto& [s1, p0] : states)
        {
            for (float level : levels)
                if (collapses (s1, p0, level))
                {
                    where = "s1 " + std::to_string (s1) + " V, previous gain " + std::to_string (p0) + ", level " + std::to_string (level);
                    collapsed = true;
                    break;
                }

            if (collapsed)
                break;
        }

        curve.heldPosition = shipped;
        return collapsed;
    }
};

// Whole steps past the last entry a curve is followed.
std::int32_t stepsFollowedBy (const RatioTable& curve)
{
    return curve.heldPosition - (curve.size - 1);
}

const char* const ratioNames[] = { "1.5:1", "2:1", "3:1", "4:1", "6:1" };

// From the largest attack coefficient to the smallest: both attacks at the lowest host rate, the
// common host rates, their oversampled rates and the highest model rate. The sanitizer build
// runs a handful of them, the extremes among them.
std::vector<RateAndAttack> attackCases()
{
#if defined(__SANITIZE_ADDRESS__)
    const double rates[] = { 8000.0, 48000.0, 3072000.0 };
#else
    const double rates[] = { 8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 768000.0, 3072000.0 };
#endif
    return bothAttacksAt (rates);
}
} // namespace

class RatioContinuationBound : public testing::TestWithParam<RateAndAttack>
{
};

// At the case's rate and attack: no state of the grid collapses with the curves followed as the
// model sets them; followed as far as the line they are derived from (before the one fifth kept
// in hand), none collapses either; and followed a third further than the model does (to where it
// would follow three quarters of the onset), some state collapses.
TEST_P (RatioContinuationBound, RisingCurvesAreFollowedToThreeQuartersOfTheOnsetButNotToIt)
{
    const auto& param = GetParam();

    for (int r = 1; r < RatioTable::numRatios; ++r)
    {
        Probe probe (r, param.rate, param.compressMode);
        const auto& curve = probe.model->ratioTable;
        const double c = probe.model->compAttackCoef;
        const auto steps = stepsFollowedBy (curve);
        const auto line = (std::int32_t) (curve.collapseIntercept - curve.collapseSlope * std::log (c));
        const auto threeQuartersOf = (std::int32_t) std::ceil (steps / 0.75);
        std::string where;

        EXPECT_FALSE (probe.anyCollapse (steps, where)) << ratioNames[r] << ", followed for " << steps << " steps as the model does, collapses: " << where;
        EXPECT_FALSE (probe.anyCollapse (line, where)) << ratioNames[r] << ": the onset lies below the fitted " << line << " steps: " << where;
        EXPECT_TRUE (probe.anyCollapse (threeQuartersOf, where)) << ratioNames[r] << ": the " << steps << " steps followed are less than three quarters of the onset, which lies above " << threeQuartersOf;
    }
}

// The falling 1.5:1 curve holds its last entry at every rate and attack, and with it no state of
// the grid collapses either.
TEST_P (RatioContinuationBound, FallingCurveHoldsItsLastEntryAndNeverCollapses)
{
    const auto& param = GetParam();
    Probe probe (0, param.rate, param.compressMode);
    const auto& curve = probe.model->ratioTable;
    std::string where;

    EXPECT_EQ (curve.heldPosition, curve.size - 1);
    EXPECT_EQ (curve.lookup (std::numeric_limits<float>::infinity()), curve.table[curve.size - 1]);
    EXPECT_FALSE (probe.anyCollapse (0, where)) << "1.5:1 collapses: " << where;
}

INSTANTIATE_TEST_SUITE_P (EveryRateAndAttack,
                          RatioContinuationBound,
                          testing::ValuesIn (attackCases()),
                          [] (const testing::TestParamInfo<RateAndAttack>& info)
                          { return nameOf (info.param); });
