/*
 * Checks the settings record: its default linear factors, the decibel-to-factor rule, and how
 * assignment differs from copy construction. Assignment takes the settings from the source,
 * rebuilds each linear factor from its decibel field, and keeps the destination's calibration,
 * meter and ramp length. It starts a bypass crossfade only when the bypass target changes.
 */
#include "OrvaneK77RData.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (OrvaneK77RData, DefaultsCarryMatchingFactors)
{
    const OrvaneK77RData data;

    // Each default factor is 10^(dB × 0.05) of its setting: +2 dB gain, -4 dB threshold and +8 dB
    // limit level. The check is exact equality, so the stored factor must round the same way.
    EXPECT_EQ (data.gainLinear, std::pow (10.0, 2.0 * 0.05));
    EXPECT_EQ (data.thresholdLinear, std::pow (10.0, -4.0 * 0.05));
    EXPECT_EQ (data.limitLevelLinear, std::pow (10.0, 8.0 * 0.05));
    EXPECT_EQ (data.bypassRamp.length, 100);
    EXPECT_EQ (data.calibrationGain, 14.5075);
    // The default calibration gain is what calibrationGainForDbu gives for 22 dBu, to four
    // decimals.
    EXPECT_NEAR (OrvaneK77RData::calibrationGainForDbu (22.0), 14.5075, 1.0e-4);
}

TEST (OrvaneK77RData, DecibelRule)
{
    struct Case
    {
        double decibels;
        double factor;
    };

    // The tolerance is the factor times 1e-12, so the cases at 0 must come out exactly 0. That
    // means -100 dB and anything lower are silence, while -99.9 dB still gives 10^(-4.995).
    const Case cases[] = {
        { -100.0, 0.0 },
        { -250.0, 0.0 },
        { -99.9, std::pow (10.0, -4.995) },
        { 0.0, 1.0 },
        { 20.0, 10.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (OrvaneK77RData::factorFromDecibels (c.decibels), c.factor, c.factor * 1.0e-12) << c.decibels;
}

TEST (OrvaneK77RData, AssignmentCopiesSettingsAndKeepsSlotOwnFields)
{
    OrvaneK77RData source;
    source.mixAmount = 0.25;
    source.hpfFrequency = 103.0;
    source.limitMode = 1;
    source.compressMode = 1;
    source.meterMode = 2;
    source.gainDb = 14.0;
    source.gainLinear = 123.0; // stale on purpose: the destination recomputes it
    source.ratioIndex = 4;
    source.thresholdDb = -16.0;
    source.compRecoveryIndex = 0;
    source.limitLevelDb = -100.0;
    source.limitRecoveryIndex = 1;
    source.extSidechain = false;
    source.calibrationGain = 3.0;
    source.meterLevel = 0.7;
    source.bypassRamp.length = 9;

    OrvaneK77RData destination;
    destination.calibrationGain = 5.0;
    destination.meterLevel = 0.2;
    destination.bypassRamp.length = 4410;

    // The stale gainLinear of 123 must not survive; the destination recomputes it from gainDb.
    destination = source;

    EXPECT_EQ (destination.mixAmount, 0.25);
    EXPECT_EQ (destination.hpfFrequency, 103.0);
    EXPECT_EQ (destination.limitMode, 1);
    EXPECT_EQ (destination.compressMode, 1);
    EXPECT_EQ (destination.meterMode, 2);
    EXPECT_EQ (destination.gainDb, 14.0);
    EXPECT_EQ (destination.gainLinear, OrvaneK77RData::factorFromDecibels (14.0));
    EXPECT_EQ (destination.ratioIndex, 4);
    EXPECT_EQ (destination.thresholdLinear, OrvaneK77RData::factorFromDecibels (-16.0));
    EXPECT_EQ (destination.compRecoveryIndex, 0);
    // A limit level of -100 dB falls under the silence rule, so its factor is 0.
    EXPECT_EQ (destination.limitLevelLinear, 0.0);
    EXPECT_EQ (destination.limitRecoveryIndex, 1);
    EXPECT_FALSE (destination.extSidechain);

    EXPECT_EQ (destination.calibrationGain, 5.0);
    EXPECT_EQ (destination.meterLevel, 0.2);
    EXPECT_EQ (destination.bypassRamp.length, 4410);
}

TEST (OrvaneK77RData, AssignmentCrossfadesBypassOnlyWhenTheTargetChanges)
{
    OrvaneK77RData slot;
    slot.bypassRamp.length = 4410;

    OrvaneK77RData inCircuit;
    // Both bypass targets are 0, so no ramp starts.
    slot = inCircuit;
    EXPECT_EQ (slot.bypassRamp.remaining, 0);
    EXPECT_EQ (slot.bypassRamp.current, 0.0);

    OrvaneK77RData bypassed;
    bypassed.bypassRamp.target = 1.0;
    // The new target of 1 starts a ramp over the slot's own length of 4410 samples: the step is
    // 1/4410 and the ramp's current value is still 0.
    slot = bypassed;
    EXPECT_EQ (slot.bypassRamp.remaining, 4410);
    EXPECT_EQ (slot.bypassRamp.target, 1.0);
    EXPECT_DOUBLE_EQ (slot.bypassRamp.step, 1.0 / 4410.0);
    EXPECT_EQ (slot.bypassRamp.current, 0.0);
}

TEST (OrvaneK77RData, CopyByValueCopiesEverything)
{
    OrvaneK77RData source;
    source.calibrationGain = 3.0;
    source.meterLevel = 0.7;
    source.bypassRamp.length = 9;

    // Unlike assignment, copy construction also takes the calibration gain, the meter level and
    // the ramp length.
    const OrvaneK77RData copy (source);

    EXPECT_EQ (copy.calibrationGain, 3.0);
    EXPECT_EQ (copy.meterLevel, 0.7);
    EXPECT_EQ (copy.bypassRamp.length, 9);
}
