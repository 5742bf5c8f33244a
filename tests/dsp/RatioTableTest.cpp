#include "RatioTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace
{
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();
    constexpr int lastEntry = RatioTable::tableSize - 1;

    struct Curve
    {
        const char* name;
        const float* table;
        float minInput;
        float maxInput;
        float step;
        float scale;
        int lowestEntry;
    };

    const Curve curves[RatioTable::numRatios] = {
        { "1.5:1", CompRatio1_5::cCompTable, 0.192982f, 2.89394f, 8.24266972e-05f, 12131.9912f, 107 },
        { "2:1", CompRatio2::cCompTable, 0.192982f, 1.77716f, 4.83452786e-05f, 20684.543f, 1638 },
        { "3:1", CompRatio3::cCompTable, 0.192982f, 1.06922f, 2.67406595e-05f, 37396.2344f, 93 },
        { "4:1", CompRatio4::cCompTable, 0.192982f, 0.721888f, 1.61409298e-05f, 61954.3008f, 1387 },
        { "6:1", CompRatio6::cCompTable, 0.192982f, 0.50401f, 9.4918214e-06f, 105353.859f, 136 },
    };

    const RatioTable& descriptor (int ratioIndex) { return *RatioTable::forRatioIndex (ratioIndex); }

    /** Compressor attack coefficients from the largest the model has (Fast at 8 kHz) through
        Fast at 48 kHz to the smallest (Slow at 3.072 MHz). */
    constexpr double attackCoefficients[] = { 0.0206101, 0.00349504, 1.05687e-05 };

    /** The curve of ratio index r as the compressor uses it at attack coefficient c. */
    RatioTable followedAt (int ratioIndex, double attackCoefficient)
    {
        auto curve = descriptor (ratioIndex);
        curve.setAttackCoefficient (attackCoefficient);
        return curve;
    }

    bool rises (int ratioIndex) { return ratioIndex != 0; }

    /** The lowest side-chain level whose table position reaches `entry`: the level at which the
        look-up starts reading that entry. */
    float inputOfEntry (const RatioTable& curve, int entry)
    {
        const auto position = [&] (float y) { return (y - curve.minInput) * curve.scale; };
        float y = curve.minInput + (float) entry * curve.step;

        while (position (y) < (float) entry)
            y = std::nextafter (y, infinity);

        while (position (std::nextafter (y, -infinity)) >= (float) entry)
            y = std::nextafter (y, -infinity);

        return y;
    }

    float halfUlp (float x) { return 0.5f * (std::nextafter (std::fabs (x), infinity) - std::fabs (x)); }
}

TEST (RatioTable, DescriptorsCoverTheFiveRatios)
{
    for (int r = 0; r < RatioTable::numRatios; ++r)
    {
        const auto& expected = curves[r];
        const auto* curve = RatioTable::forRatioIndex (r);
        ASSERT_NE (curve, nullptr) << expected.name;

        EXPECT_EQ (curve->table, expected.table) << expected.name;
        EXPECT_EQ (curve->size, 32768) << expected.name;
        EXPECT_EQ (curve->minInput, expected.minInput) << expected.name;
        EXPECT_EQ (curve->maxInput, expected.maxInput) << expected.name;
        EXPECT_EQ (curve->step, expected.step) << expected.name;
        EXPECT_EQ (curve->scale, expected.scale) << expected.name;
    }

    for (int invalid : { -1, 5, 7, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
        EXPECT_EQ (RatioTable::forRatioIndex (invalid), nullptr) << invalid;
}

TEST (RatioTable, EveryKnotComesBackExactly)
{
    std::ifstream file (ORVANE_RATIO_KNOTS_FILE);
    ASSERT_TRUE (file.good()) << "cannot read " << ORVANE_RATIO_KNOTS_FILE;

    int knotsPerCurve[RatioTable::numRatios] = {};
    std::string line;

    while (std::getline (file, line))
    {
        if (line.empty() || line[0] == '#' || line == "ratio,entry,value")
            continue;

        std::stringstream fields (line);
        std::string ratio, entry, value;
        std::getline (fields, ratio, ',');
        std::getline (fields, entry, ',');
        std::getline (fields, value);

        int r = 0;
        while (r < RatioTable::numRatios && ratio != curves[r].name)
            ++r;
        ASSERT_LT (r, RatioTable::numRatios) << line;

        const int k = std::stoi (entry);
        EXPECT_EQ (curves[r].table[k], std::strtof (value.c_str(), nullptr)) << line;
        ++knotsPerCurve[r];
    }

    for (int r = 0; r < RatioTable::numRatios; ++r)
        EXPECT_EQ (knotsPerCurve[r], 45) << curves[r].name;
}

TEST (RatioTable, CurvesHaveTheirShape)
{
    for (int r = 0; r < RatioTable::numRatios; ++r)
    {
        const auto& curve = curves[r];
        int lowest = 0;

        for (int k = 0; k < RatioTable::tableSize; ++k)
        {
            ASSERT_TRUE (std::isfinite (curve.table[k]) && curve.table[k] > 0.1f) << curve.name << " entry " << k;

            if (curve.table[k] < curve.table[lowest])
                lowest = k;
        }

        // A low plateau just above the rest voltage, its lowest point where it was measured.
        EXPECT_EQ (lowest, curve.lowestEntry) << curve.name;
        EXPECT_LT (curve.table[0], 0.12f) << curve.name;

        // From the knee up the curve only rises, to its last entry (1.5:1 dips at the very end).
        for (int k = 5120; k < lastEntry - 1; ++k)
            ASSERT_GE (curve.table[k + 1], curve.table[k]) << curve.name << " entry " << k;

        if (rises (r))
            EXPECT_GT (curve.table[lastEntry], curve.table[lastEntry - 1]) << curve.name;
        else
            EXPECT_LT (curve.table[lastEntry], curve.table[lastEntry - 1]) << curve.name;
    }
}

TEST (RatioTable, BelowTheSecondEntryTheFirstEntryHolds)
{
    for (int r = 0; r < RatioTable::numRatios; ++r)
    {
        const auto& curve = descriptor (r);
        const float secondEntryInput = inputOfEntry (curve, 1);

        // Silence and the negative half of an unrectified side chain land here too.
        const float inputs[] = {
            std::nextafter (secondEntryInput, 0.0f),
            curve.minInput + 0.5f * curve.step,
            curve.minInput,
            0.1f,
            0.0f,
            -0.0f,
            -0.5f,
            -1.0e30f,
            -infinity,
            notANumber,
        };

        for (float y : inputs)
            EXPECT_EQ (curve.lookup (y), curve.table[0]) << curves[r].name << " at " << y;

        // From there on it interpolates (the level's float lands within a fraction of a step).
        EXPECT_NEAR (curve.lookup (secondEntryInput), curve.table[1], 0.01f * std::fabs (curve.table[2] - curve.table[1]) + 4.0f * halfUlp (curve.table[1]))
            << curves[r].name;
        EXPECT_NE (curve.lookup (secondEntryInput), curve.table[0]) << curves[r].name;
    }
}

TEST (RatioTable, InterpolatesLinearlyBetweenEntries)
{
    for (int r = 0; r < RatioTable::numRatios; ++r)
    {
        const auto& curve = descriptor (r);

        for (int k : { 100, 3000, 3456, 20000, lastEntry - 1 })
        {
            const float below = curve.table[k];
            const float above = curve.table[k + 1];
            const float halfway = curve.minInput + ((float) k + 0.5f) * curve.step;

            // The level itself is only as exact as a float near 0.2 ... 3: a few thousandths of a step.
            EXPECT_NEAR (curve.lookup (halfway), 0.5f * (below + above), 0.01f * std::fabs (above - below) + 4.0f * halfUlp (above))
                << curves[r].name << " entry " << k;

            EXPECT_NEAR (curve.lookup (inputOfEntry (curve, k)), below, 0.01f * std::fabs (above - below) + 4.0f * halfUlp (below))
                << curves[r].name << " entry " << k;
        }
    }
}

TEST (RatioTable, LastEntryAtItsOwnInput)
{
    for (int r = 0; r < RatioTable::numRatios; ++r)
    {
        const auto& curve = descriptor (r);
        const float ownInput = inputOfEntry (curve, lastEntry);

        EXPECT_EQ (curve.lookup (ownInput), curve.table[lastEntry]) << curves[r].name;
        EXPECT_NEAR (curve.lookup (curve.minInput + (float) lastEntry * curve.step), curve.table[lastEntry], 1.0e-6f) << curves[r].name;
    }
}

// Above the last entry every rising curve continues by the ratio of its last two entries per
// whole step, in single precision, growing up to where it holds.
TEST (RatioTable, AboveTheRangeRisingCurvesContinueGeometricallyUpToWhereTheyHold)
{
    for (int r = 1; r < RatioTable::numRatios; ++r)
        for (double c : attackCoefficients)
        {
            const auto curve = followedAt (r, c);
            const float last = curve.table[lastEntry];
            const float perStep = last / curve.table[lastEntry - 1];
            const int stepsFollowed = curve.heldPosition - lastEntry;
            ASSERT_GT (stepsFollowed, 60000) << curves[r].name;

            EXPECT_EQ (curve.lookup (inputOfEntry (curve, lastEntry + 1)), last * perStep) << curves[r].name;

            float previous = last;

            for (int stepsPast : { 2, 10, 1000, 20000, 60000, stepsFollowed - 1, stepsFollowed })
            {
                const float actual = curve.lookup (inputOfEntry (curve, lastEntry + stepsPast));
                EXPECT_EQ (actual, last * std::pow (perStep, (float) stepsPast)) << curves[r].name << ", " << stepsPast << " steps past";

                const double expected = (double) last * std::pow ((double) perStep, stepsPast);
                EXPECT_NEAR (actual, expected, 1.0e-5 * expected) << curves[r].name << ", " << stepsPast << " steps past";
                EXPECT_GT (actual, previous) << curves[r].name << ", " << stepsPast << " steps past";
                previous = actual;
            }
        }
}

// From the held position on (also beyond the side-chain levels whose table position no longer
// fits an int, and at infinity) a rising curve keeps the value it has there: a louder side chain
// never releases it.
TEST (RatioTable, FromWhereARisingCurveHoldsItKeepsItsValue)
{
    for (int r = 1; r < RatioTable::numRatios; ++r)
        for (double c : attackCoefficients)
        {
            const auto curve = followedAt (r, c);
            const float last = curve.table[lastEntry];
            const float held = last * std::pow (last / curve.table[lastEntry - 1], (float) (curve.heldPosition - lastEntry));
            const float atHold = inputOfEntry (curve, curve.heldPosition);

            EXPECT_NE (curve.lookup (std::nextafter (atHold, 0.0f)), held) << curves[r].name << ", just below";

            for (float y : { atHold, inputOfEntry (curve, curve.heldPosition + 1), 2.0f * atHold, 100.0f, 1.0e10f, 1.0e30f, std::numeric_limits<float>::max(), infinity })
                EXPECT_EQ (curve.lookup (y), held) << curves[r].name << " at " << y;
        }
}

// The compiled-in curves follow nothing above their range until they are set for an attack
// coefficient; the smaller the coefficient (the slower the hold capacitor charges), the further
// every rising curve is followed. A coefficient of 1 (the capacitor reaching its target in one
// sample) leaves them on their last entry.
TEST (RatioTable, TheSlowerTheAttackTheFurtherARisingCurveIsFollowed)
{
    for (int r = 1; r < RatioTable::numRatios; ++r)
    {
        EXPECT_EQ (descriptor (r).heldPosition, lastEntry) << curves[r].name;

        std::int32_t previous = followedAt (r, 1.0).heldPosition;
        EXPECT_EQ (previous, lastEntry) << curves[r].name;

        for (double c : { 0.1, 0.0206101, 0.00349504, 1.05687e-05, 1.0e-9 })
        {
            const auto held = followedAt (r, c).heldPosition;
            EXPECT_GT (held, previous) << curves[r].name << " at coefficient " << c;
            previous = held;
        }

        for (double c : { 1.0e-10, 0.0, -1.0, (double) notANumber })
            EXPECT_EQ (followedAt (r, c).heldPosition, previous) << curves[r].name << " at coefficient " << c;
    }
}

// The 1.5:1 curve, whose last entry lies below the one before it, holds that last entry above its
// range at every attack coefficient (also those the curves do not take as they are), up to the
// largest levels and infinity: followed down, it would come below the rest voltage from about
// five times the top of its range, and the loudest input would not be compressed at all. Its
// last step inside the table, from the entry before the last, comes down to the last entry and
// never below it.
TEST (RatioTable, The1_5To1CurveHoldsItsLastEntryAboveItsRange)
{
    const int r = 0;
    ASSERT_FALSE (rises (r));
    const float last = curves[r].table[lastEntry];

    for (double c : { 1.0, 0.1, 0.0206101, 0.00349504, 1.05687e-05, 1.0e-9, 1.0e-10, 0.0, -1.0, (double) notANumber })
    {
        const auto curve = followedAt (r, c);
        EXPECT_EQ (curve.heldPosition, lastEntry) << "coefficient " << c;

        const float start = inputOfEntry (curve, lastEntry);

        for (float y = inputOfEntry (curve, lastEntry - 1); y < start; y = std::nextafter (y, infinity))
            ASSERT_GE (curve.lookup (y), last) << "coefficient " << c << " at " << y;

        for (float y : { start, inputOfEntry (curve, lastEntry + 1), inputOfEntry (curve, lastEntry + 142000), 5.0f * curve.maxInput, 100.0f, 1.0e10f, 1.0e30f, std::numeric_limits<float>::max(), infinity })
            EXPECT_EQ (curve.lookup (y), last) << "coefficient " << c << " at " << y;
    }

    EXPECT_EQ (descriptor (r).heldPosition, lastEntry);
    EXPECT_EQ (descriptor (r).lookup (infinity), last);
}

// Above the range, at any attack coefficient (also those the curves do not take as they are), a
// louder side chain never gives a lower target (the 1.5:1 curve the same one), always a finite
// voltage above the rest voltage.
TEST (RatioTable, AboveTheRangeALouderSideChainNeverGivesALowerTarget)
{
    for (int r = 0; r < RatioTable::numRatios; ++r)
        for (double c : { 0.0206101, 1.05687e-05, 0.0, -1.0, (double) notANumber, 1.0 })
        {
            const auto curve = followedAt (r, c);
            const float start = inputOfEntry (curve, lastEntry);
            const int points = 20000;
            float previous = curve.table[lastEntry];

            for (int i = 0; i <= points + 1; ++i)
            {
                const float y = i <= points ? (float) ((double) start * std::pow (1.0e30 / start, (double) i / points)) : infinity;
                const float target = curve.lookup (y);

                if (rises (r))
                    ASSERT_GE (target, previous) << curves[r].name << " at " << y;
                else
                    ASSERT_EQ (target, previous) << curves[r].name << " at " << y;

                ASSERT_TRUE (std::isfinite (target) && target > 0.1f) << curves[r].name << " at " << y << ", coefficient " << c;
                previous = target;
            }
        }
}
