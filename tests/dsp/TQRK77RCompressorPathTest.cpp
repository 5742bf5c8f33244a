// The circuit model's audio path and detectors at their edges: the path at rest, the dry mix,
// the side-chain sources, the compressor's curve below its range, the bypassed recovery,
// repeatability, long silence and the hardest hits.

#include "AllocationCounter.h"
#include "CompressorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace CompressorTestSupport;

namespace
{
// The colour equaliser's output for a signal: the equaliser of a freshly prepared model.
std::vector<float> colourEqualised (std::vector<float> x, double rate)
{
    auto fresh = makeModel (rate, 1, OrvaneK77RData {});
    fresh->colourEQ.process (x.data(), (int) x.size(), 0);
    return x;
}

// Each sample's gain, one sample per call.
std::vector<double> gainsOf (TQRK77RCompressor& model, Channels& rows)
{
    std::vector<double> gains;

    for (size_t i = 0; i < rows[0].size(); ++i)
    {
        auto channels = pointers (rows, i);
        model.processSamples (channels.data(), 1, 0);
        gains.push_back (model.lastGain);
    }

    return gains;
}

double controlValue (const TQRK77RCompressor& model)
{
    double sum = 0.0;

    for (const auto& meter : model.channelMeters)
        sum += meter.value;

    return sum / (double) model.channelMeters.size() / model.restGain;
}

bool isSubnormal (double value)
{
    return std::fpclassify (value) == FP_SUBNORMAL;
}
} // namespace

// With both detectors off and the hold capacitors at the rest voltage the path has the rest
// gain: 30 dB of drive, the bridge at rest (-33.70 dB) and the output stage's 4 dB, about
// +0.30 dB over the colour equaliser's output, sample for sample.
TEST (CompressorPath, AtRestThePathGainsThreeTenthsOfADecibelOverTheColourEqualiser)
{
    const double rate = 48000.0;
    auto model = makeModel (rate, 1, detectorsOff());
    model->compressorCap.state = model->restVoltage;
    model->limiterCap.state = model->restVoltage;

    const auto x = sine (rate, 1000.0, 1.0, 9600);
    const auto equalised = colourEqualised (x, rate);
    Channels rows { x };
    runBlocks (*model, rows);

    const double drive = (double) (float) model->driveRamp.current;

    for (size_t i = 0; i < x.size(); ++i)
    {
        const double e = (double) equalised[i];
        const auto expected = (float) ((1.0 - 1.0) * e + ((drive * (model->restGain * e)) * model->makeUpGain) * 1.0);
        ASSERT_EQ (rows[0][i], expected) << "sample " << i;
    }

    const auto settled = rms (rows[0], 4800, 9600);
    EXPECT_NEAR (decibels (settled / rms (equalised, 4800, 9600)), 0.30, 0.01);
    EXPECT_NEAR (decibels (settled / rms (x, 4800, 9600)), 0.30, 0.05) << "the colour equaliser is nearly flat at 1 kHz";
}

// The dry share of the mix is the equalised input: at mix 0 the output is the colour
// equaliser's output, not the raw input, however hard the detectors work.
TEST (CompressorPath, MixZeroGivesTheColourEqualisedInput)
{
    const double rate = 44100.0;
    auto settings = drumsCrush();
    settings.mixAmount = 0.0;
    auto model = makeModel (rate, 2, settings);

    auto input = drumPattern (rate, 2, 1.0, 14.5);
    auto rows = input;
    runBlocks (*model, rows);

    ASSERT_LT (model->channelMeters[0].value, 0.8 * model->restGain) << "the detectors compress";

    for (size_t c = 0; c < 2; ++c)
    {
        EXPECT_EQ (rows[c], colourEqualised (input[c], rate)) << "channel " << c;
        EXPECT_NE (rows[c], input[c]) << "channel " << c;
    }
}

// An external side chain reaches both detectors at the calibrated level: the sum of its
// channels times calibrationGain / count, the limiter's through the colour equaliser's extra
// channel. External channels that sum, so scaled, to the main input compress exactly as the
// internal side chain does; at another calibration they do not.
TEST (CompressorPath, ExternalSideChainIsTheCalibratedSumOfItsChannels)
{
    const double rate = 48000.0;
    auto settings = drumsCrush();
    settings.limitMode = 2;
    settings.thresholdDb = -12.0;
    settings.calibrationGain = 2.0;

    const auto x = drumPattern (rate, 1, 1.0, 12.0)[0];

    auto internal = makeModel (rate, 1, settings);
    Channels internalRows { x };
    runBlocks (*internal, internalRows);

    for (const int numExternal : { 1, 2 })
    {
        // Each external channel carries half the main signal (exact in float): one channel at
        // calibration 2, or two summed at calibration 2 / 2.
        std::vector<float> half (x.size());

        for (size_t i = 0; i < x.size(); ++i)
            half[i] = x[i] * 0.5f;

        for (const double calibration : { 2.0, 1.0 })
        {
            auto external = makeModel (rate, 1, settings);
            auto withCalibration = settings;
            withCalibration.calibrationGain = calibration;
            external->update (withCalibration);

            Channels rows { x };

            for (int e = 0; e < numExternal; ++e)
                rows.push_back (half);

            runBlocks (*external, rows, 512, numExternal);

            if (calibration == 2.0)
                EXPECT_EQ (rows[0], internalRows[0]) << numExternal << " external channels";
            else
                EXPECT_NE (rows[0], internalRows[0]) << numExternal << " external channels at another calibration";

            for (int e = 0; e < numExternal; ++e)
                EXPECT_EQ (rows[(size_t) e + 1], half) << "external channel " << e << " is only read";
        }
    }
}

// Below the ratio curve's range (negative, zero and quiet positive side chains alike) the
// compressor's target is the curve's first entry: from 0 V one sample charges the hold
// capacitor by exactly that entry times the attack coefficient, then recovers it toward rest.
// In silence it settles a little above the rest voltage.
TEST (CompressorPath, SideChainBelowTheCurveTargetsItsFirstEntry)
{
    const double rate = 48000.0;
    auto settings = OrvaneK77RData {};
    settings.compressMode = 2;
    settings.limitMode = 0;
    settings.compRecoveryIndex = 0;
    settings.ratioIndex = 2;

    const double firstEntry = (double) CompRatio3::cCompTable[0];

    for (const float sideChain : { -1.0e-6f, -1.0f, -1.0e6f, 0.0f, 1.0e-6f })
    {
        auto model = makeModel (rate, 1, settings);
        Channels rows { { 0.0f }, { sideChain } };
        runBlocks (*model, rows, 512, 1);

        const auto expected = (0.0 + (firstEntry - 0.0) * model->compAttackCoef) + (model->restVoltage - 0.0) * model->compReleaseCoef;
        EXPECT_EQ (model->compressorCap.state, expected) << "side chain " << sideChain;
    }

    auto model = makeModel (rate, 1, settings);
    Channels silence { std::vector<float> ((size_t) rate * 2, 0.0f) };
    runBlocks (*model, silence);
    EXPECT_GT (model->compressorCap.state, model->restVoltage);
    EXPECT_LT (model->compressorCap.state, firstEntry);
}

// While the host bypasses the plug-in the hold capacitors recover and the Control meter (the
// mean of the channel meters over the rest gain) returns toward 1, while the audio, the ramps
// and the last gain stay untouched.
TEST (CompressorPath, BypassedRecoveryMovesTheControlMeterBackWithoutTouchingTheAudio)
{
    const double rate = 48000.0;
    auto model = makeModel (rate, 2, drumsCrush());
    auto loud = drumPattern (rate, 2, 1.0, 14.5);
    runBlocks (*model, loud);

    auto control = controlValue (*model);
    ASSERT_LT (control, 0.7);

    const auto lastGain = model->lastGain;
    const auto drive = model->driveRamp;
    const auto audio = drumPattern (rate, 2, 512.0 / rate, 3.0, 11);
    auto rows = audio;
    auto channels = pointers (rows);

    for (int block = 0; block < 300; ++block)
    {
        const auto s1 = model->compressorCap.state;
        const auto s3 = model->limiterCap.state;
        model->processSamplesBypassed (channels.data(), 512);

        ASSERT_EQ (rows, audio) << "block " << block;
        ASSERT_EQ (model->lastGain, lastGain);
        ASSERT_EQ (model->driveRamp.current, drive.current);
        ASSERT_LE (std::abs (model->compressorCap.state - model->restVoltage), std::abs (s1 - model->restVoltage));
        ASSERT_LE (std::abs (model->limiterCap.state - model->restVoltage), std::abs (s3 - model->restVoltage));

        const auto next = controlValue (*model);
        ASSERT_GE (next, control) << "block " << block;
        control = next;
    }

    EXPECT_GT (control, 0.99) << "3.2 s after 100 ms recoveries";
}

// The same input after the same preparation gives the same output, bit for bit: every filter
// and capacitor starts again from silence (the side-chain high-pass included), whatever ran
// before.
TEST (CompressorPath, SameInputAfterTheSamePreparationGivesTheSameOutput)
{
    const double rate = 96000.0;

    for (const int numExternal : { 0, 1 })
    {
        auto settings = drumsCrush();
        settings.limitRecoveryIndex = 3;
        settings.compRecoveryIndex = 4;

        const auto input = drumPattern (rate, 2 + numExternal, 1.5, 14.5, 21);
        auto model = makeModel (rate, 2, settings);
        auto first = input;
        runBlocks (*model, first, 480, numExternal);

        prepareModel (*model, rate, 2, settings);
        auto second = input;
        runBlocks (*model, second, 480, numExternal);

        auto fresh = makeModel (rate, 2, settings);
        auto third = input;
        runBlocks (*fresh, third, 480, numExternal);

        EXPECT_EQ (second, first) << numExternal << " external channels, prepared again";
        EXPECT_EQ (third, first) << numExternal << " external channels, a new model";
        EXPECT_NE (first, input);
    }
}

// Long silence after a loud passage must not leave any state of the circuit decaying through
// subnormal numbers, which cost many times the normal work on x86 when the host has not set
// flush-to-zero: the hold, tracking and pre-detector voltages, the meters and the last gain.
TEST (CompressorPath, LongSilenceAfterALoudPassageLeavesNoSubnormalState)
{
    const double rate = 48000.0;

    struct SilenceCase
    {
        const char* name;
        OrvaneK77RData loudSettings;
        OrvaneK77RData quietSettings;
        bool bypassed;
    };

    auto automatic = drumsCrush();
    automatic.compRecoveryIndex = 4;
    automatic.limitRecoveryIndex = 3;
    automatic.limitMode = 2;

    auto plain = drumsCrush();
    auto off = detectorsOff();
    off.compRecoveryIndex = 4;

    const SilenceCase cases[] = {
        { "automatic recoveries", automatic, automatic, false },
        { "plain recoveries", plain, plain, false },
        { "detectors switched off", automatic, off, false },
        { "limiter switched off", automatic, plain, false },
        { "bypassed", automatic, automatic, true },
    };

    for (const auto& c : cases)
    {
        auto model = makeModel (rate, 2, c.loudSettings);
        auto loud = drumPattern (rate, 2, 2.0, 14.5 * 4.0);
        runBlocks (*model, loud);
        model->update (c.quietSettings);

        Channels silence (2, std::vector<float> (512, 0.0f));
        auto channels = pointers (silence);
        const auto blocks = (int) (120.0 * rate / 512.0);

        for (int block = 0; block < blocks; ++block)
        {
            if (c.bypassed)
                model->processSamplesBypassed (channels.data(), 512);
            else
                model->processSamples (channels.data(), 512, 0);

            for (const auto* stage : { &model->compressorCap, &model->compressorAutoCap, &model->limiterCap, &model->limiterAutoCap, &model->limiterPreCap })
                ASSERT_FALSE (isSubnormal (stage->state)) << c.name << ", block " << block;

            for (const auto& meter : model->channelMeters)
                ASSERT_FALSE (isSubnormal (meter.value)) << c.name << ", block " << block;

            ASSERT_FALSE (isSubnormal (model->lastGain)) << c.name << ", block " << block;
        }
    }
}

// Full scale at the lowest threshold and the steepest ratio drives the compressor's side chain
// far above its curve (14.5 times the input at 22 dBu calibration, times 100 for -20 dBu). A
// loud square wave that starts from silence, with the gain still at rest, is the hardest case:
// the gain must come down and stay well reduced on every sample while the input stays loud,
// and a louder input must never be compressed less than a quieter one, at the host rate and
// oversampled.
TEST (CompressorPath, HardestHitsNeverFallBackToTheRestGain)
{
    auto settings = OrvaneK77RData {};
    settings.compressMode = 2;
    settings.limitMode = 0;
    settings.ratioIndex = 4;
    settings.thresholdDb = -20.0;
    settings.compRecoveryIndex = 0;

    for (const int factor : { 1, 16 })
    {
        const double rate = 48000.0 * factor;
        const auto length = (size_t) (0.25 * rate);
        const auto start = (size_t) (0.02 * rate);
        const auto settled = start + (size_t) (0.01 * rate);
        double previousReduction = 0.0;

        for (const double dbfs : { -18.0, -12.0, -6.0, -3.0, 0.0 })
        {
            auto model = makeModel (rate, 2, settings);
            const auto peak = (float) (calibration * std::pow (10.0, dbfs / 20.0));
            Channels rows (2, std::vector<float> (length, 0.0f));

            for (size_t i = start; i < length; ++i)
                rows[0][i] = rows[1][i] = std::sin (twoPi * 100.0 * (double) (i - start) / rate) >= 0.0 ? peak : -peak;

            const auto gains = gainsOf (*model, rows);
            double sumDb = 0.0;

            for (size_t i = settled; i < length; ++i)
            {
                ASSERT_LT (gains[i], 0.5 * model->restGain) << factor << "x, " << dbfs << " dBFS, sample " << i;
                sumDb += decibels (gains[i] / model->restGain);
            }

            const auto reduction = -sumDb / (double) (length - settled);
            EXPECT_GE (reduction, previousReduction) << factor << "x, " << dbfs << " dBFS";
            previousReduction = reduction;
        }
    }
}

// Block processing, the bypassed recovery and taking up settings allocate nothing once the
// model is prepared for the longest block: work space for that length (by default 4096 samples
// scaled with the rate above 48 kHz) is reserved by the preparation. A longer block than
// reserved is still processed, taking new work space once.
TEST (CompressorPath, ProcessingAllocatesNothingOncePrepared)
{
    for (const double rate : { 48000.0, 16.0 * 48000.0 })
    {
        const auto longest = TQRK77RCompressor::defaultMaxBlockSize (rate);
        EXPECT_EQ (longest, rate > 48000.0 ? 65536 : 4096);

        auto model = makeModel (rate, 2, drumsCrush());
        auto input = drumPattern (rate, 3, (double) longest / rate, 14.5);
        auto changed = drumsCrush();
        changed.gainDb = 11.0;
        changed.hpfFrequency = 250.0;
        changed.ratioIndex = 4;

        auto channels = pointers (input);
        const AllocationCounter counter;
        model->processSamples (channels.data(), longest, 0);
        model->update (changed);
        model->processSamples (channels.data(), longest / 3, 1);
        model->processSamplesBypassed (channels.data(), longest);
        model->update (drumsCrush());
        model->processSamples (channels.data(), 7, 0);
        EXPECT_EQ (counter.allocations(), 0) << rate;
    }

    auto model = std::make_unique<TQRK77RCompressor>();
    model->prepareToPlay (48000.0, 2, 256);
    model->update (drumsCrush());
    auto input = drumPattern (48000.0, 2, 0.1, 14.5);
    auto channels = pointers (input);

    const AllocationCounter counter;
    model->processSamples (channels.data(), 256, 0);
    EXPECT_EQ (counter.allocations(), 0);
    model->processSamples (channels.data(), 1000, 0);
    model->processSamples (channels.data(), 1000, 0);
    EXPECT_EQ (counter.allocations(), 1) << "a block longer than reserved, once";
}

// Samples that are not numbers, infinite or absurdly large (a broken host or plug-in before
// this one) pass through as they are, but never crash the model or leave its capacitors,
// trackers or gain anything but finite: the side-chain curves saturate (the ratio curve at its
// held value, the pre-detector at its rail) and take not-a-number as silence or as the rail.
TEST (CompressorPath, NonFiniteOrHugeInputLeavesTheCircuitFinite)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 1.0e30f, -3.0e38f };

    auto settings = drumsCrush();
    settings.compRecoveryIndex = 4;
    settings.limitRecoveryIndex = 3;

    for (const float value : bad)
    {
        for (const int numExternal : { 0, 1 })
        {
            auto model = makeModel (48000.0, 2, settings);
            auto rows = drumPattern (48000.0, 2 + numExternal, 0.1, 10.0);

            for (auto& row : rows)
                for (size_t i = 1000; i < 1100; ++i)
                    row[i] = value;

            runBlocks (*model, rows, 256, numExternal);

            for (const auto* stage : { &model->compressorCap, &model->compressorAutoCap, &model->limiterCap, &model->limiterAutoCap, &model->limiterPreCap })
                EXPECT_TRUE (std::isfinite (stage->state)) << value << ", " << numExternal << " external channels";

            EXPECT_TRUE (std::isfinite (model->lastGain)) << value << ", " << numExternal << " external channels";
        }
    }
}
