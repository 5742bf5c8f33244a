// What a user hears from the circuit model, measured on rendered signals: the static curves of
// the five ratios, attack and recovery times that follow the chosen resistances (time
// constants R x 22 uF), the automatic recovery, the limiter holding peaks back, and a louder
// steady input never compressed less, however far above a ratio curve's range it goes.

#include "CompressorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace CompressorTestSupport;

namespace
{
constexpr double rate = 48000.0;
constexpr double holdCapacitance = 22.0e-6;

// The same signal on both channels.
Channels stereo (const std::vector<float>& x)
{
    return { x, x };
}

// A 1 kHz tone of the given level in dBFS (full scale reaching the model as the calibration
// gain), starting after `silence` samples of silence.
std::vector<float> tone (double dbfs, size_t length, size_t silence = 0, double toneRate = rate)
{
    std::vector<float> x (length, 0.0f);
    const auto t = sine (toneRate, 1000.0, calibration * std::pow (10.0, dbfs / 20.0), length - silence);
    std::copy (t.begin(), t.end(), x.begin() + (long) silence);
    return x;
}

// What the model shows after each step of `step` samples.
struct Trace
{
    std::vector<double> reduction; // gain reduction in dB against the gain at rest
    std::vector<double> compressorVoltage, limiterVoltage;
};

Trace trace (TQRK77RCompressor& model, Channels& rows, int step)
{
    Trace t;

    for (size_t position = 0; position < rows[0].size(); position += (size_t) step)
    {
        runBlocks (model, rows, step, 0, position, position + (size_t) step);
        t.reduction.push_back (-decibels (model.lastGain / model.restGain));
        t.compressorVoltage.push_back (model.compressorCap.state);
        t.limiterVoltage.push_back (model.limiterCap.state);
    }

    return t;
}

// Seconds from entry `from` until v has gone the given share of the way to its last value.
double timeToShare (const std::vector<double>& v, size_t from, double share, double secondsPerEntry)
{
    const auto start = v[from];
    const auto target = start + share * (v.back() - start);

    for (size_t i = from; i < v.size(); ++i)
        if (v.back() > start ? v[i] >= target : v[i] <= target)
            return (double) (i - from) * secondsPerEntry;

    return -1.0;
}

// Seconds from entry `from` until v - rest has decayed to 1/e of its value there.
double decayTimeConstant (const std::vector<double>& v, size_t from, double rest, double secondsPerEntry)
{
    const auto excess = v[from] - rest;

    for (size_t i = from; i < v.size(); ++i)
        if (v[i] - rest <= excess / std::exp (1.0))
            return (double) (i - from) * secondsPerEntry;

    return -1.0;
}

OrvaneK77RData compressorOnly (int mode, int ratioIndex, double thresholdDb, int recoveryIndex)
{
    OrvaneK77RData settings;
    settings.compressMode = mode;
    settings.limitMode = 0;
    settings.ratioIndex = ratioIndex;
    settings.thresholdDb = thresholdDb;
    settings.gainDb = 0.0;
    settings.compRecoveryIndex = recoveryIndex;
    return settings;
}

OrvaneK77RData limiterOnly (int mode, double limitLevelDb, int recoveryIndex)
{
    OrvaneK77RData settings;
    settings.compressMode = 0;
    settings.limitMode = mode;
    settings.limitLevelDb = limitLevelDb;
    settings.limitRecoveryIndex = recoveryIndex;
    return settings;
}
} // namespace

// Steady tones from -40 to 0 dBFS through each ratio at four thresholds. The gain reduction,
// read from the output level against the path's gain at rest, grows with the level, is larger
// for a steeper ratio and for a lower threshold (clearly so once there is any), and is nil far
// below the threshold.
TEST (CompressorBehaviour, StaticCurvesCompressMoreForSteeperRatiosAndLowerThresholds)
{
    const double levels[] = { -40.0, -30.0, -20.0, -12.0, -6.0, 0.0 };
    const double thresholds[] = { -20.0, -10.0, 0.0, 10.0 };
    constexpr int numLevels = 6, numThresholds = 4;
    const auto length = (size_t) (0.5 * rate);
    const auto measured = (size_t) (0.25 * rate);

    double reduction[RatioTable::numRatios][numThresholds][numLevels];

    for (int r = 0; r < RatioTable::numRatios; ++r)
    {
        for (int t = 0; t < numThresholds; ++t)
        {
            for (int l = 0; l < numLevels; ++l)
            {
                auto model = makeModel (rate, 2, compressorOnly (2, r, thresholds[t], 0));
                const auto pathGain = (double) (float) model->driveRamp.current * model->restGain * model->makeUpGain;
                const auto x = tone (levels[l], length);
                auto rows = stereo (x);
                runBlocks (*model, rows, 480);

                reduction[r][t][l] = -decibels (rms (rows[0], length - measured, length) / (rms (x, length - measured, length) * pathGain));
            }
        }
    }

    constexpr double tolerance = 0.06; // the colour equaliser's tilt at 1 kHz, and ripple

    for (int r = 0; r < RatioTable::numRatios; ++r)
    {
        for (int t = 0; t < numThresholds; ++t)
        {
            for (int l = 0; l < numLevels; ++l)
            {
                const auto here = reduction[r][t][l];
                const auto where = testing::Message() << "ratio " << r << ", threshold " << thresholds[t] << " dBu, " << levels[l] << " dBFS: " << here << " dB";
                if (l > 0)
                {
                    EXPECT_GE (here, reduction[r][t][l - 1] - tolerance) << where << ", louder";
                }

                if (r > 0)
                {
                    const auto shallower = reduction[r - 1][t][l];
                    EXPECT_GE (here, shallower - tolerance) << where << ", steeper ratio";

                    if (shallower > 2.0)
                    {
                        EXPECT_GT (here, shallower + 0.15) << where << ", steeper ratio";
                    }
                }

                if (t > 0)
                {
                    const auto higher = reduction[r][t][l];
                    const auto lower = reduction[r][t - 1][l];
                    EXPECT_GE (lower, higher - tolerance) << where << ", lower threshold";

                    if (higher > 1.0)
                    {
                        EXPECT_GT (lower, higher + 0.3) << where << ", lower threshold";
                    }
                }
            }

            EXPECT_GT (reduction[r][t][numLevels - 1], 2.5) << "ratio " << r << ", threshold " << thresholds[t] << ": full scale compresses";
        }

        EXPECT_LT (std::abs (reduction[r][numThresholds - 1][0]), 0.1) << "ratio " << r << ": far below the threshold";
    }
}

// A tone starting from rest: the compressor's hold capacitor charges in about its attack
// time constant (1400 ohm: 30.8 ms, 270 ohm: 5.94 ms; at -12 dBFS, where its target stays near
// the voltage it settles at: full scale drives the curve far above its range, toward a target
// many times that voltage, which it covers 63 % of much sooner), and Slow takes as much longer than Fast
// to reach the final gain reduction as its resistance is larger. The same holds for the
// limiter (447 ohm against 47 ohm: 9.8 ms against 1.03 ms, cut short by the pre-detector's
// rail), measured oversampled, where its fraction of a millisecond spans many samples.
TEST (CompressorBehaviour, AttackTimesFollowTheAttackResistances)
{
    struct AttackCase
    {
        const char* name;
        OrvaneK77RData slow, fast;
        double slowResistance, fastResistance;
        bool limiter;
        double modelRate;
        double ratioTolerance; // share of the resistance ratio
    };

    // The limiter's charge depends on how far the pre-detector overshoots the hold voltage,
    // which differs between Slow and Fast: its times follow the resistances more loosely.
    const AttackCase cases[] = {
        { "compressor", compressorOnly (1, 2, -10.0, 2), compressorOnly (2, 2, -10.0, 2), 1400.0, 270.0, false, rate, 0.15 },
        { "limiter", limiterOnly (1, 8.0, 2), limiterOnly (2, 8.0, 2), 447.0, 47.0, true, 16.0 * rate, 0.4 },
    };

    for (const auto& c : cases)
    {
        for (const double dbfs : { -12.0, 0.0 })
        {
            double timeToReduce[2];

            for (int fast = 0; fast < 2; ++fast)
            {
                auto model = makeModel (c.modelRate, 2, fast ? c.fast : c.slow);
                model->compressorCap.state = model->restVoltage;
                model->limiterCap.state = model->restVoltage;

                auto rows = stereo (tone (dbfs, (size_t) (0.2 * c.modelRate), 0, c.modelRate));
                const auto t = trace (*model, rows, 1);
                const auto timeConstant = (fast ? c.fastResistance : c.slowResistance) * holdCapacitance;
                const auto where = testing::Message() << c.name << (fast ? " Fast, " : " Slow, ") << dbfs << " dBFS";

                if (c.limiter)
                {
                    timeToReduce[fast] = timeToShare (t.limiterVoltage, 0, 0.632, 1.0 / c.modelRate);
                    EXPECT_LT (timeToReduce[fast], timeConstant) << where;
                }
                else
                {
                    if (dbfs < -6.0)
                        EXPECT_NEAR (timeToShare (t.compressorVoltage, 0, 0.632, 1.0 / c.modelRate), timeConstant, 0.2 * timeConstant) << where;
                    else
                        EXPECT_LT (timeToShare (t.compressorVoltage, 0, 0.632, 1.0 / c.modelRate), 0.5 * timeConstant) << where;

                    timeToReduce[fast] = timeToShare (t.reduction, 0, 0.632, 1.0 / c.modelRate);
                }

                ASSERT_GT (timeToReduce[fast], 0.0) << where;
            }

            const auto ratio = c.slowResistance / c.fastResistance;
            EXPECT_NEAR (timeToReduce[0] / timeToReduce[1], ratio, c.ratioTolerance * ratio)
                << c.name << ", " << dbfs << " dBFS: Slow " << timeToReduce[0] << " s, Fast " << timeToReduce[1] << " s";
        }
    }
}

// After a loud second the hold voltage decays toward rest with the time constant of the
// chosen recovery resistance on 22 uF, and the gain reduction recovers in a time proportional
// to it (to half in about 0.37 R C for every choice).
TEST (CompressorBehaviour, RecoveryTimesFollowTheRecoveryResistances)
{
    struct RecoveryCase
    {
        const char* name;
        OrvaneK77RData settings;
        double resistance;
        bool limiter;
    };

    const RecoveryCase cases[] = {
        { "compressor 100 ms", compressorOnly (2, 2, -10.0, 0), 8200.0, false },
        { "compressor 400 ms", compressorOnly (2, 2, -10.0, 1), 39000.0, false },
        { "compressor 800 ms", compressorOnly (2, 2, -10.0, 2), 82000.0, false },
        { "compressor 1.5 s", compressorOnly (2, 2, -10.0, 3), 180000.0, false },
        { "limiter 100 ms", limiterOnly (2, 8.0, 0), 8200.0, true },
        { "limiter 200 ms", limiterOnly (2, 8.0, 1), 18000.0, true },
        { "limiter 800 ms", limiterOnly (2, 8.0, 2), 82000.0, true },
    };

    constexpr int step = 16;
    const auto loud = (size_t) rate;
    const auto from = loud / step;
    double previousHalfTime[2] = { 0.0, 0.0 }; // compressor, limiter

    for (const auto& c : cases)
    {
        const auto timeConstant = c.resistance * holdCapacitance;
        auto model = makeModel (rate, 2, c.settings);
        auto rows = stereo (tone (0.0, loud + (size_t) (5.0 * timeConstant * rate) + 1));

        std::fill (rows[0].begin() + (long) loud, rows[0].end(), 0.0f);
        std::fill (rows[1].begin() + (long) loud, rows[1].end(), 0.0f);

        const auto t = trace (*model, rows, step);
        const auto& voltage = c.limiter ? t.limiterVoltage : t.compressorVoltage;
        ASSERT_GT (t.reduction[from], 6.0) << c.name;

        EXPECT_NEAR (decayTimeConstant (voltage, from, model->restVoltage, step / rate), timeConstant, 0.01 * timeConstant) << c.name;

        const auto halfTime = timeToShare (t.reduction, from, 0.5, step / rate);
        EXPECT_NEAR (halfTime / timeConstant, 0.37, 0.06) << c.name << ": half recovered after " << halfTime << " s";

        EXPECT_GT (halfTime, previousHalfTime[c.limiter ? 1 : 0]) << c.name << ": a longer recovery";
        previousHalfTime[c.limiter ? 1 : 0] = halfTime;
    }
}

// In automatic recovery the hold capacitor discharges quickly toward a tracking capacitor that
// charges slowly during compression: after a short burst the gain comes back quickly, after
// long compression slowly.
TEST (CompressorBehaviour, AutomaticRecoveryIsFasterAfterAShortBurstThanAfterLongCompression)
{
    auto compressor = compressorOnly (2, 2, -10.0, 4);
    auto limiter = limiterOnly (2, 8.0, 3);

    for (const auto* settings : { &compressor, &limiter })
    {
        constexpr int step = 16;
        double halfTimes[2];
        const double bursts[] = { 0.05, 3.0 };

        for (int b = 0; b < 2; ++b)
        {
            auto model = makeModel (rate, 2, *settings);
            const auto loud = (size_t) (bursts[b] * rate);
            auto rows = stereo (tone (-6.0, loud + (size_t) (6.0 * rate)));
            std::fill (rows[0].begin() + (long) loud, rows[0].end(), 0.0f);
            std::fill (rows[1].begin() + (long) loud, rows[1].end(), 0.0f);

            const auto t = trace (*model, rows, step);
            ASSERT_GT (t.reduction[loud / step], 5.0);
            halfTimes[b] = timeToShare (t.reduction, loud / step, 0.5, step / rate);
        }

        const auto* name = settings == &compressor ? "compressor" : "limiter";
        EXPECT_LT (halfTimes[0], 0.1) << name << ": after 50 ms";
        EXPECT_GT (halfTimes[1], 10.0 * halfTimes[0]) << name << ": after 3 s, against " << halfTimes[0] << " s after 50 ms";
    }
}

// A tone far above the limit level: at Fast the output's peaks come down to within 1 dB of
// their settled level in well under a millisecond, at Slow only after more than half a
// millisecond but within a few. The settled peak hardly follows the input (6 dB more input, at
// most 1.5 dB more output) and follows the limit level (4 dB higher limit, about 4 dB higher
// peaks).
TEST (CompressorBehaviour, LimiterHoldsPeaksAboveTheLimitLevelBackWithinAMillisecondAtFast)
{
    const auto length = (size_t) (0.5 * rate);
    const auto start = (size_t) (0.2 * rate);

    const auto settledPeak = [&] (const std::vector<float>& y)
    {
        double peak = 0.0;

        for (size_t i = length - (size_t) (0.1 * rate); i < length; ++i)
            peak = std::max (peak, (double) std::abs (y[i]));

        return peak;
    };

    const auto lastPeakAbove = [&] (const std::vector<float>& y, double level)
    {
        double seconds = 0.0;

        for (size_t i = start; i < length; ++i)
            if (std::abs (y[i]) > level)
                seconds = (double) (i - start) / rate;

        return seconds;
    };

    double peaks[2][2][2]; // [limit level 8, 12][Slow, Fast][-6, 0 dBFS]

    for (int level = 0; level < 2; ++level)
    {
        for (int fast = 0; fast < 2; ++fast)
        {
            for (int loud = 0; loud < 2; ++loud)
            {
                auto model = makeModel (rate, 2, limiterOnly (fast ? 2 : 1, level ? 12.0 : 8.0, 2));
                auto rows = stereo (tone (loud ? 0.0 : -6.0, length, start));
                runBlocks (*model, rows, 1);

                const auto peak = settledPeak (rows[0]);
                const auto overshoot = lastPeakAbove (rows[0], peak * std::pow (10.0, 1.0 / 20.0));
                peaks[level][fast][loud] = peak;

                const auto where = testing::Message() << (fast ? "Fast" : "Slow") << ", limit " << (level ? 12 : 8) << " dBu, " << (loud ? 0 : -6) << " dBFS";
                EXPECT_LT (overshoot, fast ? 0.5e-3 : 5.0e-3) << where;

                if (! fast)
                {
                    EXPECT_GT (overshoot, 0.5e-3) << where;
                }
            }

            EXPECT_LT (decibels (peaks[level][fast][1] / peaks[level][fast][0]), 1.5) << "6 dB more input";
        }
    }

    for (int fast = 0; fast < 2; ++fast)
        for (int loud = 0; loud < 2; ++loud)
            EXPECT_NEAR (decibels (peaks[1][fast][loud] / peaks[0][fast][loud]), 4.0, 1.2) << "limit level 4 dB higher";
}

namespace
{
// Both attacks at model rates from the lowest host rate to the highest oversampled one (192 kHz
// times 16). The sanitizer build runs the two lowest-cost ones of the common rates.
std::vector<RateAndAttack> loudInputCases()
{
#if defined(__SANITIZE_ADDRESS__)
    const double rates[] = { 8000.0, 48000.0 };
#else
    const double rates[] = { 8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 768000.0, 3072000.0 };
#endif
    return bothAttacksAt (rates);
}

// A 100 Hz square of peak 1 (its first half positive).
std::vector<float> unitSquare (double modelRate, size_t length)
{
    std::vector<float> x (length);

    for (size_t n = 0; n < length; ++n)
        x[n] = std::fmod (100.0 * (double) n / modelRate, 1.0) < 0.5 ? 1.0f : -1.0f;

    return x;
}
} // namespace

class CompressorOnLoudInput : public testing::TestWithParam<RateAndAttack>
{
};

// A steady 100 Hz square grows by 6 dB steps from -42 to +24 dBFS, at every ratio, at the lowest
// and the factory threshold (-20 and -4 dBu) with the shortest recovery (100 ms), and at the
// factory threshold with the automatic recovery of the factory settings. The gain reduction,
// read from the output level over the last two periods against the path with the detectors
// off, never falls as the square grows: however far above its range the loudest square drives
// a ratio curve, the compressor holds on. The runs last a quarter second up to 192 kHz, in which
// the shortest recovery has settled (the automatic one goes on charging its tracker for
// seconds); at the higher oversampled rates they are cut to 30 ms to keep the test short, still
// long enough for a curve that lets go on loud input to show. The 0.01 dB allowed covers the
// colour equaliser's rounding, which differs from level to level by up to 0.0015 dB.
TEST_P (CompressorOnLoudInput, GainReductionNeverFallsAsASteadyInputGrows)
{
    const auto& param = GetParam();
    const auto length = (size_t) std::lround ((param.rate <= 192000.0 ? 0.25 : 0.03) * param.rate);
    const auto window = (size_t) std::lround (0.02 * param.rate);
    const auto unit = unitSquare (param.rate, length);
    const int blockSize = 2048;

    const struct
    {
        double thresholdDb;
        int recoveryIndex;
    } detectors[] = { { -20.0, 0 }, { -4.0, 0 }, { -4.0, 4 } };

    auto model = std::make_unique<TQRK77RCompressor>();

    // Runs the square at a level through the model with the given settings; the output's RMS over
    // the last two periods against the square's.
    const auto levelRatio = [&] (const OrvaneK77RData& settings, double dbfs)
    {
        prepareModel (*model, param.rate, 1, settings, blockSize);
        const auto peak = (float) (calibration * std::pow (10.0, dbfs / 20.0));
        Channels rows { unit };

        for (auto& x : rows[0])
            x *= peak;

        runBlocks (*model, rows, blockSize);
        return rms (rows[0], length - window, length) / ((double) peak * rms (unit, length - window, length));
    };

    auto rest = compressorOnly (0, 0, -4.0, 0);
    const auto restRatio = levelRatio (rest, -20.0);

    for (int r = 0; r < RatioTable::numRatios; ++r)
    {
        for (const auto& d : detectors)
        {
            const auto settings = compressorOnly (param.compressMode, r, d.thresholdDb, d.recoveryIndex);
            double previous = 0.0;

            for (int dbfs = -42; dbfs <= 24; dbfs += 6)
            {
                const auto reduction = -decibels (levelRatio (settings, (double) dbfs) / restRatio);
                const auto where = testing::Message() << "ratio " << r << ", threshold " << d.thresholdDb << " dBu, recovery " << d.recoveryIndex << ", "
                                                      << dbfs << " dBFS: " << reduction << " dB of reduction, " << previous << " dB at a quieter level";

                EXPECT_GE (reduction, previous - 0.01) << where;
                previous = std::max (previous, reduction);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (EveryRateAndAttack,
                          CompressorOnLoudInput,
                          testing::ValuesIn (loudInputCases()),
                          [] (const testing::TestParamInfo<RateAndAttack>& info)
                          { return nameOf (info.param); });
