/*
 * Checks TQRDiodeBridgeLUT: its formula func against tabulated gains and decibels, each table
 * entry against the formula, linear interpolation between entries, falling back to the formula
 * outside the table, and silence beyond -100 dB or for invalid voltages. All tests share one
 * table, built once per suite and released at the end.
 */
#include "TQRDiodeBridgeLUT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
    class DiodeBridge : public ::testing::Test
    {
    protected:
        // The table is built once for the whole suite and shared by every test through the static
        // pointer.
        static void SetUpTestSuite() { bridge = std::make_unique<TQRDiodeBridgeLUT>(); }
        static void TearDownTestSuite() { bridge.reset(); }

        static std::unique_ptr<TQRDiodeBridgeLUT> bridge;
    };

    std::unique_ptr<TQRDiodeBridgeLUT> DiodeBridge::bridge;

    // Works in double; a gain of 0 gives minus infinity.
    double decibels (float gain) { return 20.0 * std::log10 ((double) gain); }

    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();
}

TEST_F (DiodeBridge, CurveMatchesItsPublishedValues)
{
    struct Case
    {
        float volts;
        float gain;
        float gainTolerance; // half a unit of the last printed digit
        double decibels;
    };

    // Each case checks the gain to the precision it is printed at, and the level in decibels to
    // two decimals.
    const Case cases[] = {
        { 0.0f, 0.0207807f, 0.5e-7f, -33.65 },
        { 0.1f, 0.020649f, 0.5e-6f, -33.70 },
        { 0.25f, 0.0203825f, 0.5e-7f, -33.81 },
        { 0.5f, 0.0195105f, 0.5e-7f, -34.19 },
        { 1.0f, 0.0171388f, 0.5e-7f, -35.32 },
        { 1.5f, 0.0153781f, 0.5e-7f, -36.26 },
        { 2.0f, 0.0138443f, 0.5e-7f, -37.17 },
        { 2.5f, 0.0121309f, 0.5e-7f, -38.32 },
        { 3.0f, 0.0098513f, 0.5e-7f, -40.13 },
        { 3.5f, 0.00734997f, 0.5e-8f, -42.67 },
        { 4.0f, 0.00526481f, 0.5e-8f, -45.57 },
        { 5.0f, 0.00264237f, 0.5e-8f, -51.56 },
        { 6.0f, 0.00132949f, 0.5e-8f, -57.53 },
        { 8.0f, 0.000341368f, 0.5e-9f, -69.34 },
        { 10.0f, 8.87798e-05f, 0.5e-10f, -81.03 },
    };

    for (const auto& c : cases)
    {
        const float formula = TQRDiodeBridgeLUT::func (c.volts);
        EXPECT_NEAR (formula, c.gain, c.gainTolerance) << c.volts << " V";
        // A tolerance of 0.005 dB matches values rounded to two decimals.
        EXPECT_NEAR (decibels (formula), c.decibels, 0.005) << c.volts << " V";

        // Inside the table the look-up follows the formula closely; at 10 V it is the formula.
        EXPECT_NEAR (bridge->lookup (c.volts), formula, 1.0e-6f * formula) << c.volts << " V";
    }
}

TEST_F (DiodeBridge, EveryEntryIsTheFormulaAtItsVoltage)
{
    const auto& table = bridge->getTable();

    for (int k = 0; k < TQRDiodeBridgeLUT::tableSize; ++k)
    {
        // Entry k lies at 10 k / 32768 V, so consecutive entries are step = 10 / 32768 =
        // 0.00030517578125 V apart, and scale = 32768 / 10 = 3276.8 turns volts into a position.
        const float volts = 10.0f * (float) k / 32768.0f;
        // Exact equality requires the table to be filled from func at exactly this float voltage.
        ASSERT_EQ (table[(std::size_t) k], TQRDiodeBridgeLUT::func (volts)) << "entry " << k;

        // The look-up reads an entry back unchanged at its own voltage.
        ASSERT_EQ (bridge->lookup (volts), table[(std::size_t) k]) << "entry " << k;
    }

    EXPECT_EQ (TQRDiodeBridgeLUT::step, 0.00030517578125f);
    EXPECT_EQ (TQRDiodeBridgeLUT::scale, 3276.8f);
}

TEST_F (DiodeBridge, InterpolatesBetweenEntriesInsideTheTable)
{
    const auto& table = bridge->getTable();

    // 9.99 V lies between entries 32735 and 32736.
    const float volts = 9.99f;
    // 9.99 * 3276.8 = 32735.232, so the integer part is 32735 and the fraction is about 0.232.
    const float position = volts * TQRDiodeBridgeLUT::scale;
    ASSERT_EQ ((int) position, 32735);

    const float fraction = position - 32735.0f;
    // The blend is written in the same form the look-up must use, so the result can match exactly.
    const float expected = (1.0f - fraction) * table[32735] + fraction * table[32736];

    EXPECT_EQ (bridge->lookup (volts), expected);
    // The gain falls as the voltage rises, so an interpolated value lies strictly between its two
    // neighbouring entries.
    EXPECT_LT (bridge->lookup (volts), table[32735]);
    EXPECT_GT (bridge->lookup (volts), table[32736]);
    // Differing from the formula shows the table was used, and the next line bounds how far apart
    // the two may be.
    EXPECT_NE (bridge->lookup (volts), TQRDiodeBridgeLUT::func (volts));
    EXPECT_NEAR (bridge->lookup (volts), TQRDiodeBridgeLUT::func (volts), 1.0e-6f * TQRDiodeBridgeLUT::func (volts));

    // A dense sweep stays within interpolation error of the formula everywhere in the table.
    for (float v = 0.0f; v < 9.9996f; v += 0.000731f)
        ASSERT_NEAR (bridge->lookup (v), TQRDiodeBridgeLUT::func (v), 2.0e-6f * TQRDiodeBridgeLUT::func (v)) << v << " V";
}

TEST_F (DiodeBridge, OutsideTheTableTheLookUpIsTheFormula)
{
    // 32767 / 3276.8 is the position of the last entry; at that point and above, the look-up uses
    // the formula.
    const float lastEntryVolts = 32767.0f / 3276.8f; // 9.99969 V
    // Minus one step is the first position below zero that falls outside the table.
    const float justBelowZero = -1.0f / 3276.8f;

    const float formulaInputs[] = {
        lastEntryVolts,
        9.9997f,
        10.0f,
        12.5f,
        1.0e6f,
        infinity,
        justBelowZero,
        -0.1f,
        -0.59f,
        -1.0e6f,
        -infinity,
        notANumber,
    };

    for (float v : formulaInputs)
    {
        EXPECT_EQ (bridge->lookup (v), TQRDiodeBridgeLUT::func (v)) << v << " V";
    }

    // The neighbours just inside still come from the table.
    const auto& table = bridge->getTable();
    // One float inward from the last entry the look-up still interpolates, so it differs from the
    // formula and lies between entries 32766 and 32767.
    EXPECT_NE (bridge->lookup (std::nextafter (lastEntryVolts, 0.0f)), TQRDiodeBridgeLUT::func (std::nextafter (lastEntryVolts, 0.0f)));
    EXPECT_LE (bridge->lookup (std::nextafter (lastEntryVolts, 0.0f)), table[32766]);
    EXPECT_GE (bridge->lookup (std::nextafter (lastEntryVolts, 0.0f)), table[32767]);
    // A voltage slightly above minus one step is negative yet still read from the table.
    EXPECT_NE (bridge->lookup (std::nextafter (justBelowZero, 0.0f)), TQRDiodeBridgeLUT::func (std::nextafter (justBelowZero, 0.0f)));
}

TEST_F (DiodeBridge, SilencesAtMinusOneHundredDecibelsAndForHugeOrInvalidVoltages)
{
    // Falling through -100 dB the gain drops straight to 0: nothing between 0 and 1e-5 is ever
    // returned, and once 0 it stays 0.
    bool silent = false;
    // This value is just under 1e-5, the -100 dB gain, leaving room for float rounding.
    const float minusOneHundredDecibels = 0.99999e-5f;

    // Steps of 0.1 mV from 10 V to 20 V cross the point where the gain reaches zero.
    for (float v = 10.0f; v < 20.0f; v += 0.0001f)
    {
        const float gain = TQRDiodeBridgeLUT::func (v);

        if (silent)
            ASSERT_EQ (gain, 0.0f) << v << " V";
        else if (gain == 0.0f)
            silent = true;
        else
            ASSERT_GE (gain, minusOneHundredDecibels) << v << " V";
    }

    EXPECT_TRUE (silent);

    // Voltages of 20 V and above, the infinities, NaN, and negative voltages of -0.6 V or below
    // all give exactly 0, while -0.59 V earlier still followed the formula.
    for (float v : { 20.0f, 100.0f, 1.0e10f, 3.0e38f, infinity, notANumber, -0.6f, -0.7f, -infinity })
        EXPECT_EQ (TQRDiodeBridgeLUT::func (v), 0.0f) << v << " V";
}
