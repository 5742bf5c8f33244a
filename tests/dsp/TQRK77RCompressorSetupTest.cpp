// The circuit model's set-up: how preparation and a settings record map onto the circuit.

#include "CompressorTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

using namespace CompressorTestSupport;

namespace
{
class CompressorSetup : public testing::Test
{
protected:
    std::unique_ptr<TQRK77RCompressor> model = makeModel (48000.0, 2, OrvaneK77RData {});
};

// A high-pass filter is off exactly when it passes DC unchanged.
bool passesDC (TQR::ButterworthHighPass& filter)
{
    std::vector<float> dc (4800, 1.0f);
    filter.processSamples (dc.data(), (int) dc.size());
    return dc.back() == 1.0f;
}

// A filter's design as its integrator gain, damping and update coefficients.
std::array<double, 5> designOf (const TQR::ButterworthHighPass& filter)
{
    const auto& s = filter.getState();
    return { s.g, s.k, s.a1, s.a2, s.a3 };
}
} // namespace

TEST_F (CompressorSetup, StagesCarryTheirCircuitValuesAtTheModelRate)
{
    struct Stage
    {
        const char* name;
        const RCStage& stage;
        double capacitance, resistance;
    };

    const Stage stages[] = {
        { "compressor hold", model->compressorCap, 22.0e-6, 82000.0 },
        { "compressor tracker", model->compressorAutoCap, 125.0e-6, 68000.0 },
        { "limiter hold", model->limiterCap, 22.0e-6, 18000.0 },
        { "limiter tracker", model->limiterAutoCap, 125.0e-6, 68000.0 },
        { "limiter pre-detector", model->limiterPreCap, 1.0e-9, 39000.0 },
    };

    for (const auto& s : stages)
    {
        EXPECT_EQ (s.stage.capacitance, s.capacitance) << s.name;
        EXPECT_EQ (s.stage.resistance, s.resistance) << s.name;
        EXPECT_EQ (s.stage.sampleRate, 48000.0) << s.name;
        EXPECT_EQ (s.stage.coefficient, RCStage::coefficientOf (s.resistance, s.capacitance, 1.0 / 48000.0)) << s.name;
    }

    // The fixed coefficients: the trackers' 68 kohm leak and the pre-detector's 600 ohm charge.
    EXPECT_EQ (model->leakCoef, RCStage::coefficientOf (68000.0, 125.0e-6, 1.0 / 48000.0));
    EXPECT_EQ (model->preChargeCoef, RCStage::coefficientOf (600.0, 1.0e-9, 1.0 / 48000.0));

    // The gain element at rest, and the output stage's fixed make-up.
    EXPECT_NEAR (model->restGain, 0.020649, 1.0e-6);
    EXPECT_NEAR (decibels (model->restGain), -33.70, 0.005);
    EXPECT_EQ (model->makeUpGain, 1.5848931924611136);
    EXPECT_EQ (model->restVoltage, 0.1);
}

TEST_F (CompressorSetup, DriveTargetCarriesTheMakeUpGainOnlyWhileCompressing)
{
    struct DriveCase
    {
        int compressMode;
        double gainDb;
        double target;
    };

    const DriveCase cases[] = {
        { 0, 0.0, 31.622776601683793 },
        { 0, 7.5, 31.622776601683793 },
        { 0, 20.0, 31.622776601683793 },
        { 2, 0.0, 31.622776601683793 },
        { 2, 20.0, 316.22776601683796 },
        { 1, 6.0, OrvaneK77RData::factorFromDecibels (36.0) },
        { 3, 10.0, OrvaneK77RData::factorFromDecibels (40.0) }, // any mode but 0 compresses
    };

    for (const auto& c : cases)
    {
        OrvaneK77RData settings;
        settings.compressMode = c.compressMode;
        settings.gainDb = c.gainDb;
        model->update (settings);
        EXPECT_NEAR (model->driveRamp.target, c.target, 1.0e-12 * c.target) << "mode " << c.compressMode << ", gain " << c.gainDb;
    }
}

TEST_F (CompressorSetup, ThresholdAndLimitLevelScaleTheSideChains)
{
    struct GainCase
    {
        double thresholdDb, thresholdGain, limitLevelDb, limitLevelGain;
    };

    const GainCase cases[] = {
        { -20.0, 100.0, 4.0, 3.2509 },
        { -2.0, 12.589, 5.5, 2.7353 },
        { 10.0, 3.1623, 12.0, 1.2942 },
    };

    for (const auto& c : cases)
    {
        OrvaneK77RData settings;
        settings.thresholdDb = c.thresholdDb;
        settings.limitLevelDb = c.limitLevelDb;
        model->update (settings);
        EXPECT_NEAR (model->thresholdGain, c.thresholdGain, 5.0e-4 * c.thresholdGain) << c.thresholdDb << " dBu";
        EXPECT_NEAR (model->limitLevelGain, c.limitLevelGain, 5.0e-4 * c.limitLevelGain) << c.limitLevelDb << " dBu";
    }
}

TEST_F (CompressorSetup, SideChainHighPassIsOffAt20HzAndOnFrom20Point01)
{
    struct HighPassCase
    {
        double frequency;
        bool on;
    };

    const HighPassCase cases[] = { { 103.0, true }, { 20.0, false }, { 20.01, true }, { 20.009, false }, { 400.0, true } };

    for (const auto& c : cases)
    {
        OrvaneK77RData settings;
        settings.hpfFrequency = c.frequency;
        model->update (settings);

        EXPECT_EQ (model->lastHpfFrequency, c.frequency);
        EXPECT_EQ (passesDC (model->compressorHPF), ! c.on) << c.frequency << " Hz, compressor";
        EXPECT_EQ (passesDC (model->limiterHPF), ! c.on) << c.frequency << " Hz, limiter";
    }

    // The Butterworth high-pass prewarped to its corner at the model's rate: the integrator gain
    // is the bilinear transform's k = tan (pi f / sr), the damping sqrt (2).
    model->updateHPF (103.0);
    const auto expected = TQR::ButterworthHighPass::design (103.0, 48000.0);
    EXPECT_EQ (expected.g, std::tan (juce::MathConstants<double>::pi * 103.0 / 48000.0));
    EXPECT_EQ (expected.k, std::sqrt (2.0));

    for (auto* filter : { &model->compressorHPF, &model->limiterHPF })
    {
        EXPECT_TRUE (filter->isActive());
        EXPECT_EQ (designOf (*filter), (std::array<double, 5> { expected.g, expected.k, expected.a1, expected.a2, expected.a3 }));
    }
}

TEST_F (CompressorSetup, RecoveryIndicesSelectResistancesAndAutomaticRecovery)
{
    struct RecoveryCase
    {
        int index;
        double resistance; // 0: the previous one stays
        bool automatic;
    };

    const RecoveryCase compressorCases[] = {
        { 0, 8200.0, false },
        { 1, 39000.0, false },
        { 2, 82000.0, false },
        { 3, 180000.0, false },
        { 4, 3900.0, true },
        { 5, 0.0, false },
        { 4, 3900.0, true },
        { -1, 0.0, false },
        { 0, 8200.0, false },
    };

    const RecoveryCase limiterCases[] = {
        { 0, 8200.0, false },
        { 1, 18000.0, false },
        { 2, 82000.0, false },
        { 3, 3900.0, true },
        { 4, 0.0, false },
        { 3, 3900.0, true },
        { -7, 0.0, false },
        { 1, 18000.0, false },
    };

    // Steps one detector's recovery index through its cases, reading back the model's members.
    const auto check = [this] (const char* detector, const auto& cases, std::int32_t OrvaneK77RData::*index, const double& resistor, const bool& automatic, const double& coefficient)
    {
        double previous = resistor;

        for (const auto& c : cases)
        {
            OrvaneK77RData settings;
            settings.*index = c.index;
            model->update (settings);

            const auto expected = c.resistance > 0.0 ? c.resistance : previous;
            EXPECT_EQ (resistor, expected) << detector << " index " << c.index;
            EXPECT_EQ (automatic, c.automatic) << detector << " index " << c.index;
            EXPECT_EQ (coefficient, RCStage::coefficientOf (expected, 22.0e-6, 1.0 / 48000.0)) << detector << " index " << c.index;
            previous = expected;
        }
    };

    check ("compressor", compressorCases, &OrvaneK77RData::compRecoveryIndex, model->compReleaseResistor, model->compAutoRelease, model->compReleaseCoef);
    check ("limiter", limiterCases, &OrvaneK77RData::limitRecoveryIndex, model->limReleaseResistor, model->limAutoRelease, model->limReleaseCoef);
}

TEST_F (CompressorSetup, AttackResistancesFollowTheModesAndStayWhileADetectorIsOff)
{
    struct AttackCase
    {
        int mode;
        bool on;
        double compressorAttack, limiterAttack;
    };

    // Fast, then Off (the Fast resistances stay), then Slow, then a mode number that is neither.
    const AttackCase cases[] = {
        { 2, true, 270.0, 47.0 },
        { 0, false, 270.0, 47.0 },
        { 1, true, 1400.0, 447.0 },
        { 3, true, 1400.0, 447.0 },
        { 2, true, 270.0, 47.0 },
    };

    for (const auto& c : cases)
    {
        OrvaneK77RData settings;
        settings.compressMode = c.mode;
        settings.limitMode = c.mode;
        model->update (settings);

        EXPECT_EQ (model->compressorOn, c.on) << "mode " << c.mode;
        EXPECT_EQ (model->limiterOn, c.on) << "mode " << c.mode;
        EXPECT_EQ (model->compAttackResistor, c.compressorAttack) << "mode " << c.mode;
        EXPECT_EQ (model->limAttackResistor, c.limiterAttack) << "mode " << c.mode;
        EXPECT_EQ (model->compAttackCoef, RCStage::coefficientOf (c.compressorAttack, 22.0e-6, 1.0 / 48000.0)) << "mode " << c.mode;
        EXPECT_EQ (model->limAttackCoef, RCStage::coefficientOf (c.limiterAttack, 22.0e-6, 1.0 / 48000.0)) << "mode " << c.mode;
    }
}

TEST_F (CompressorSetup, RatioIndexOutsideTheCurvesKeepsTheLastCurve)
{
    const struct
    {
        int index;
        const float* table;
    } cases[] = {
        { 4, CompRatio6::cCompTable },
        { 7, CompRatio6::cCompTable },
        { -1, CompRatio6::cCompTable },
        { 0, CompRatio1_5::cCompTable },
        { 5, CompRatio1_5::cCompTable },
        { 2, CompRatio3::cCompTable },
    };

    for (const auto& c : cases)
    {
        OrvaneK77RData settings;
        settings.ratioIndex = c.index;
        model->update (settings);
        EXPECT_EQ (model->ratioTable.table, c.table) << "index " << c.index;
    }
}

// The ratio curve's continuation is followed as far as the compressor's attack coefficient allows,
// whichever comes last: a new curve, a new attack or a new rate.
TEST_F (CompressorSetup, RatioCurveIsFollowedAsFarAsTheAttackCoefficientAllows)
{
    const auto followedAt = [] (int ratioIndex, double attackCoefficient)
    {
        auto curve = *RatioTable::forRatioIndex (ratioIndex);
        curve.setAttackCoefficient (attackCoefficient);
        return curve.heldPosition;
    };

    const struct
    {
        double rate;
        int mode;
        int ratioIndex;
    } cases[] = {
        { 48000.0, 2, 3 },
        { 48000.0, 1, 3 },
        { 8000.0, 1, 3 },
        { 8000.0, 1, 0 },
        { 8000.0, 2, 4 },
        { 768000.0, 2, 4 },
        { 768000.0, 0, 1 },
        { 768000.0, 1, 7 },
    };

    std::int32_t previous = 0;

    for (const auto& c : cases)
    {
        if (c.rate != model->sampleRate)
            model->prepareToPlay (c.rate, 2);

        OrvaneK77RData settings;
        settings.compressMode = c.mode;
        settings.ratioIndex = c.ratioIndex;
        model->update (settings);

        const auto expected = followedAt (c.ratioIndex == 7 ? 1 : c.ratioIndex, model->compAttackCoef);
        EXPECT_EQ (model->ratioTable.heldPosition, expected) << c.rate << " Hz, mode " << c.mode << ", ratio " << c.ratioIndex;
        EXPECT_NE (model->ratioTable.heldPosition, previous) << c.rate << " Hz, mode " << c.mode << ", ratio " << c.ratioIndex;
        previous = model->ratioTable.heldPosition;
    }
}

TEST_F (CompressorSetup, PreparationResetsTheCircuitAndKeepsMetersOfTheSameChannelCount)
{
    model->update (drumsCrush());
    auto loud = drumPattern (48000.0, 2, 0.5, 14.5);
    auto channels = pointers (loud);
    model->processSamples (channels.data(), (int) loud[0].size(), 0);

    const auto meterAfterUse = model->channelMeters[0].value;
    ASSERT_LT (meterAfterUse, 0.9 * model->restGain) << "the pattern compresses";

    // Same channel count, new rate: the circuit starts again, the meters keep their values.
    model->prepareToPlay (96000.0, 2);

    for (const auto* stage : { &model->compressorCap, &model->compressorAutoCap, &model->limiterCap, &model->limiterAutoCap, &model->limiterPreCap })
        EXPECT_EQ (stage->state, 0.0);

    EXPECT_EQ (model->lastGain, 1.0);
    EXPECT_EQ (model->driveRamp.remaining, 0);
    EXPECT_EQ (model->driveRamp.current, model->driveRamp.target);
    EXPECT_EQ (model->mixRamp.current, model->mixRamp.target);
    EXPECT_EQ (model->driveRamp.length, 9600);
    EXPECT_EQ (model->mixRamp.length, 9600);
    ASSERT_EQ (model->channelMeters.size(), 2u);

    for (const auto& meter : model->channelMeters)
    {
        EXPECT_EQ (meter.value, meterAfterUse);
        EXPECT_EQ (meter.inCoef, 1.0 - std::exp ((1.0 / 96000.0) / -0.4));
        EXPECT_EQ (meter.keepCoef, 1.0 - meter.inCoef);
    }

    // A new channel count starts every meter at rest.
    model->prepareToPlay (96000.0, 1);
    ASSERT_EQ (model->channelMeters.size(), 1u);
    EXPECT_EQ (model->channelMeters[0].value, model->restGain);
}

// A settings record handed over twice (the processor hands one over at every block boundary
// where anything changed) must not restart a running ramp or touch the filters: the output
// continues exactly as if the second hand-over had not happened.
TEST_F (CompressorSetup, TheSameSettingsTwiceLeaveRampsAndFiltersUntouched)
{
    auto twin = makeModel (48000.0, 2, OrvaneK77RData {});

    auto changed = drumsCrush();
    changed.gainDb = 14.0;
    changed.mixAmount = 0.7;

    auto input = drumPattern (48000.0, 2, 0.4, 10.0);
    auto once = input, twice = input;
    const auto half = (int) input[0].size() / 2;

    for (auto* m : { model.get(), twin.get() })
        m->update (changed);

    auto p = pointers (once);
    auto q = pointers (twice);
    model->processSamples (p.data(), 1000, 0);
    twin->processSamples (q.data(), 1000, 0);
    ASSERT_GT (twin->driveRamp.remaining, 0) << "the drive ramp runs";

    const auto ramp = twin->driveRamp;
    const auto design = designOf (twin->compressorHPF);
    twin->update (changed);

    EXPECT_EQ (twin->driveRamp.remaining, ramp.remaining);
    EXPECT_EQ (twin->driveRamp.current, ramp.current);
    EXPECT_EQ (twin->driveRamp.step, ramp.step);

    EXPECT_EQ (designOf (twin->compressorHPF), design);

    p = pointers (once, 1000);
    q = pointers (twice, 1000);
    model->processSamples (p.data(), half * 2 - 1000, 0);
    twin->processSamples (q.data(), half * 2 - 1000, 0);
    EXPECT_EQ (once, twice);
}

// At 16 x 48 kHz a tenth of a second is 76800 samples, more than the 16-bit ramp count holds;
// the ramps are held at 65535 samples and never at 0.
TEST (CompressorRamps, OversampledRatesRampDriveAndMixOverTheLongestRamp)
{
    for (const double rate : { 16.0 * 48000.0, 16.0 * 44100.0, 8.0 * 96000.0 })
    {
        auto model = makeModel (rate, 2, OrvaneK77RData {});
        EXPECT_EQ (model->driveRamp.length, 65535) << rate;
        EXPECT_EQ (model->mixRamp.length, 65535) << rate;

        auto changed = OrvaneK77RData {};
        changed.gainDb = 12.0;
        changed.mixAmount = 0.25;
        const auto startDrive = model->driveRamp.current;
        model->update (changed);

        ASSERT_EQ (model->driveRamp.remaining, 65535) << rate;
        ASSERT_EQ (model->mixRamp.remaining, 65535) << rate;

        std::vector<std::vector<float>> silence (2, std::vector<float> (65536, 0.0f));
        auto channels = pointers (silence);
        model->processSamples (channels.data(), 32768, 0);

        // Half way, half way there.
        const auto share = 32768.0 / 65535.0;
        EXPECT_NEAR (model->driveRamp.current, startDrive + share * (model->driveRamp.target - startDrive), 1.0e-9 * model->driveRamp.target) << rate;
        EXPECT_NEAR (model->mixRamp.current, 1.0 + share * (0.25 - 1.0), 1.0e-9) << rate;

        model->processSamples (channels.data(), 32768, 0);
        EXPECT_EQ (model->driveRamp.remaining, 0) << rate;
        EXPECT_NEAR (model->driveRamp.current, model->driveRamp.target, 1.0e-9 * model->driveRamp.target) << rate;
        EXPECT_NEAR (model->mixRamp.current, 0.25, 1.0e-9) << rate;
    }
}

// The equalisers' fixed shelves (12 and 20 kHz on the audio path, 5 kHz in the limiter's side
// chain) lie at or above the Nyquist frequency of the lower model rates, where a section designed
// at its nominal corner would be unstable (the output running into the clip level) or alias into
// the band. The model designs them just below the Nyquist frequency instead: they stay stable and
// a 1 kHz sine passes at its level. The side-chain high-pass, above the Nyquist frequency only
// when misused, is kept stable the same way.
TEST (CompressorSetupAtLowRates, EqualisersStayStableWhereTheirCornersPassTheNyquistFrequency)
{
    for (const double rate : { 8000.0, 10000.0, 10004.0, 11025.0, 16000.0, 22050.0, 24000.0, 24004.0, 32000.0, 40000.0, 40004.0, 41000.0 })
    {
        auto model = makeModel (rate, 1, OrvaneK77RData {});
        model->updateHPF (0.6 * rate);

        const auto length = (size_t) (0.5 * rate);
        const auto input = sine (rate, 1000.0, 1.0, length);
        const auto tail = length / 2;

        auto colour = input;
        model->colourEQ.process (colour.data(), (int) length, 0);
        auto limiterSide = input;
        model->limiterSideChainEQ.process (limiterSide.data(), (int) length, 0);
        auto highPassed = input;
        model->compressorHPF.processSamples (highPassed.data(), (int) length);

        for (const auto* row : { &colour, &limiterSide, &highPassed })
            for (const auto sample : *row)
                ASSERT_TRUE (std::isfinite (sample)) << rate;

        EXPECT_NEAR (decibels (rms (colour, tail, length) / rms (input, tail, length)), 0.0, 0.1) << rate << " Hz, colour";
        // The 5 kHz shelf at or near the Nyquist frequency cuts 1 kHz by no more than its plateau.
        const auto limiterSideGain = decibels (rms (limiterSide, tail, length) / rms (input, tail, length));
        EXPECT_LE (limiterSideGain, 0.01) << rate << " Hz, limiter side chain";
        EXPECT_GE (limiterSideGain, -0.51) << rate << " Hz, limiter side chain";
        EXPECT_LT (rms (highPassed, tail, length), 1.5) << rate << " Hz, high-pass";
    }
}
