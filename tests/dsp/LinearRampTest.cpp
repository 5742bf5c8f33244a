/*
 * Tests LinearRamp: setTarget starts a ramp of length steps toward the target, and run writes one
 * value per sample, continuing across blocks until remaining reaches 0 and then holding. Targets
 * within 1e-6 of the current value stop the ramp at once, and repeating the current target does
 * not restart it. snap sets the length to a tenth of a second, clamped to 1 ... maxLength, and
 * jumps to the target.
 */
#include "LinearRamp.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // A ramp at rest at value: nothing remains and the step is zero.
    LinearRamp restingRamp (double value, std::uint16_t length = 100)
    {
        return LinearRamp { length, 0, value, value, 0.0 };
    }

    std::vector<float> runBlock (LinearRamp& ramp, int numSamples)
    {
        // The row is pre-filled with -1, so any sample that run failed to write would show.
        std::vector<float> row ((size_t) numSamples, -1.0f);
        ramp.run (row.data(), numSamples);
        return row;
    }
}

// The step is (1 − 0) / 100 = 0.01. Sample i holds 0.01 (i + 1), so the first output is already
// one step on, and from sample 100 the value holds.
TEST (LinearRamp, RampOfHundredFromZeroToOneStepsByOneHundredthThenHolds)
{
    auto ramp = restingRamp (0.0);
    ramp.setTarget (1.0);

    const auto row = runBlock (ramp, 130);

    for (int i = 0; i < 100; ++i)
        EXPECT_NEAR (row[(size_t) i], 0.01 * (i + 1), 1.0e-6) << "sample " << i;

    for (int i = 100; i < 130; ++i)
        EXPECT_EQ (row[(size_t) i], row[99]);

    EXPECT_EQ (ramp.remaining, 0);
    EXPECT_NEAR (ramp.current, 1.0, 1.0e-12);
}

TEST (LinearRamp, ShortBlocksContinueTheRampAcrossBlocks)
{
    auto whole = restingRamp (0.0);
    auto split = restingRamp (0.0);
    whole.setTarget (1.0);
    split.setTarget (1.0);

    const auto reference = runBlock (whole, 100);
    std::vector<float> pieces;

    // These pieces sum to 100 samples and must match one whole block exactly.
    for (int length : { 1, 7, 30, 62 })
    {
        const auto block = runBlock (split, length);
        pieces.insert (pieces.end(), block.begin(), block.end());
    }

    EXPECT_EQ (pieces, reference);
    EXPECT_EQ (split.current, whole.current);
}

TEST (LinearRamp, SetRuleBranches)
{
    struct Case
    {
        const char* name;
        double firstTarget;
        int samplesBeforeSecond;
        double secondTarget;
        std::uint16_t expectedRemaining;
        double expectedCurrent;
        double expectedStep;
    };

    // After 40 samples of the 0 → 1 ramp the value is 0.4. A new target of 0 restarts with a step
    // of (0 − 0.4) / 100 = −0.004 and 100 samples remaining.
    const Case cases[] = {
        // Within 1e-6 of the current value: stops there at once, also mid-ramp.
        { "stop within tolerance", 1.0, 40, 0.4 + 5.0e-7, 0, 0.4 + 5.0e-7, 0.01 },
        // Same target again mid-ramp: keeps running with the same step.
        { "same target keeps running", 1.0, 40, 1.0, 60, 0.4, 0.01 },
        // New target mid-ramp: a full-length ramp from where it stands.
        { "new target restarts", 1.0, 40, 0.0, 100, 0.4, -0.004 },
    };

    for (const auto& c : cases)
    {
        auto ramp = restingRamp (0.0);
        ramp.setTarget (c.firstTarget);
        runBlock (ramp, c.samplesBeforeSecond);
        ramp.setTarget (c.secondTarget);

        EXPECT_EQ (ramp.remaining, c.expectedRemaining) << c.name;
        EXPECT_NEAR (ramp.current, c.expectedCurrent, 1.0e-9) << c.name;
        EXPECT_NEAR (ramp.step, c.expectedStep, 1.0e-12) << c.name;
        EXPECT_EQ (ramp.target, c.secondTarget) << c.name;
    }
}

TEST (LinearRamp, SnapSetsATenthOfASecondAndStopsAtTheTarget)
{
    struct Case
    {
        double rate;
        std::uint16_t length;
    };

    // The length is a tenth of the rate: 655340 Hz gives 65534. 705600 Hz would give 70560, past
    // the uint16 range, so it is clamped. 5 Hz gives 0.5, which is raised to 1.
    const Case cases[] = {
        { 44100.0, 4410 },
        { 48000.0, 4800 },
        { 655340.0, 65534 },
        { 705600.0, LinearRamp::maxLength },   // 16 x 44.1 kHz: clamped, never wrapped
        { 3072000.0, LinearRamp::maxLength },
        { 5.0, 1 },                            // never 0, which would divide by zero
        { 0.0, 1 },
    };

    for (const auto& c : cases)
    {
        auto ramp = restingRamp (0.0);
        ramp.setTarget (1.0);
        runBlock (ramp, 3);
        ramp.snap (c.rate);

        EXPECT_EQ (ramp.length, c.length) << c.rate;
        EXPECT_EQ (ramp.remaining, 0) << c.rate;
        EXPECT_EQ (ramp.current, 1.0) << c.rate;
    }
}

// A zero-length run with a null buffer must neither write nor advance the ramp.
TEST (LinearRamp, EmptyBlockChangesNothing)
{
    auto ramp = restingRamp (0.0);
    ramp.setTarget (1.0);
    ramp.run (nullptr, 0);

    EXPECT_EQ (ramp.remaining, 100);
    EXPECT_EQ (ramp.current, 0.0);
}
