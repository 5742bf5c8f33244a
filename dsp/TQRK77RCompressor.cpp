#include "TQRK77RCompressor.h"

#include "SimdDispatch.h"
#include "VectorOps.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Capacitors and fixed resistances of the detector networks.
constexpr double holdCapacitance = 22.0e-6;
constexpr double trackerCapacitance = 125.0e-6;
constexpr double preDetectorCapacitance = 1.0e-9;
constexpr double compressorCapResistance = 82000.0;
constexpr double limiterCapResistance = 18000.0;
constexpr double trackerLeakResistance = 68000.0;
constexpr double preDetectorDischargeResistance = 39000.0;
constexpr double preDetectorChargeResistance = 600.0;

// Recovery resistances by recovery index; the last one of each is the automatic recovery.
constexpr double compressorRecoveryResistances[] = { 8200.0, 39000.0, 82000.0, 180000.0, 3900.0 };
constexpr int compressorAutoRecoveryIndex = 4;
constexpr double limiterRecoveryResistances[] = { 8200.0, 18000.0, 82000.0, 3900.0 };
constexpr int limiterAutoRecoveryIndex = 3;

// Attack resistances of the Slow (1) and Fast (2) modes.
constexpr double compressorSlowAttack = 1400.0;
constexpr double compressorFastAttack = 270.0;
constexpr double limiterSlowAttack = 447.0;
constexpr double limiterFastAttack = 47.0;

// The limiter's pre-detector: amplification of its side chain, the level it is referred to,
// the supply rail it cannot exceed, and the diode drop before the hold capacitor.
constexpr double preDetectorGain = 200.0;
constexpr double preDetectorOffset = 3.7;
constexpr double preDetectorRail = 20.5;
constexpr double diodeDrop = 0.6;

constexpr double referenceRate = 48000.0;
constexpr int referenceMaxBlockSize = 4096;

double decibelFactor (double decibels) noexcept
{
    return OrvaneK77RData::factorFromDecibels (decibels);
}

void flushTiny (double& value) noexcept
{
    if (std::abs (value) < TQRK77RCompressor::stateFloor)
        value = 0.0;
}
} // namespace

struct TQRK77RCompressor::Rows
{
    float* compressorSideChain;
    float* limiterSideChain;
    float* drive;
    float* mix;
};

namespace
{
// Rows of the block: the mean of one or two rows as the model forms it (0, plus each row in
// turn, times the scale, all in single precision), and the mix of the equalised signal with the
// gain element's output.
TQR_ALWAYS_INLINE void meanOfOne (float* __restrict dest, const float* __restrict a, float scale, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        dest[i] = (0.0f + a[i]) * scale;
}

TQR_ALWAYS_INLINE void meanOfTwo (float* __restrict dest, const float* __restrict a, const float* __restrict b, float scale, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        dest[i] = ((0.0f + a[i]) + b[i]) * scale;
}

// dest = (0 + rows[0] + rows[1] + ...) scale.
void meanOfRows (float* dest, float* const* rows, int numRows, float scale, int n) noexcept
{
    if (numRows == 1)
    {
        TQR::SimdDispatch::run<meanOfOne> (dest, (const float*) rows[0], scale, n);
    }
    else if (numRows == 2)
    {
        TQR::SimdDispatch::run<meanOfTwo> (dest, (const float*) rows[0], (const float*) rows[1], scale, n);
    }
    else
    {
        TQR::VectorOps::clear (dest, n);

        for (int r = 0; r < numRows; ++r)
            TQR::VectorOps::add (dest, rows[r], n);

        TQR::VectorOps::multiply (dest, scale, n);
    }
}

// x = (1 - m) x + ((F (g x)) makeUp) m over a block, in double, rounded to float: the equalised
// dry signal, in place, mixed with the gain element's output after drive and make-up.
TQR_ALWAYS_INLINE void mixRamping (float* equalised, const float* __restrict gains, const float* __restrict drives, const float* __restrict mixes, double makeUp, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const double x = (double) equalised[i];
        const double mix = (double) mixes[i];
        equalised[i] = (float) ((1.0 - mix) * x + (((double) drives[i] * ((double) gains[i] * x)) * makeUp) * mix);
    }
}

// The same with drive and mix standing still over the block.
TQR_ALWAYS_INLINE void mixSteady (float* equalised, const float* __restrict gains, double drive, double mix, double makeUp, int n) noexcept
{
    const double dry = 1.0 - mix;

    for (int i = 0; i < n; ++i)
    {
        const double x = (double) equalised[i];
        equalised[i] = (float) (dry * x + ((drive * ((double) gains[i] * x)) * makeUp) * mix);
    }
}

// A gain meter over a block of gains; returns its new value.
TQR_ALWAYS_INLINE double smoothGains (double value, double inCoef, double keepCoef, const float* gains, int n) noexcept
{
#pragma GCC unroll 4
    for (int i = 0; i < n; ++i)
        value = inCoef * (double) gains[i] + keepCoef * value;

    return value;
}
} // namespace

int TQRK77RCompressor::defaultMaxBlockSize (double rate) noexcept
{
    const auto ratio = rate > referenceRate ? rate / referenceRate : 1.0;
    const auto samples = std::ceil ((double) referenceMaxBlockSize * ratio);

    // NaN and absurd rates get the reference size.
    if (! (samples >= 1.0 && samples <= (double) (1 << 24)))
        return referenceMaxBlockSize;

    return (int) samples;
}

void TQRK77RCompressor::addColourStages (TQR::FilterCascade& cascade)
{
    for (const auto& stage : colourStages)
        cascade.addStage (stage);
}

void TQRK77RCompressor::addLimiterSideChainStages (TQR::FilterCascade& cascade)
{
    for (const auto& stage : limiterSideChainStages)
        cascade.addStage (stage);
}

TQRK77RCompressor::TQRK77RCompressor()
    : ratioTable (*RatioTable::forRatioIndex (0)),
      makeUpGain (decibelFactor (4.0)),
      thresholdGain (decibelFactor (24.0)),
      limitLevelGain (decibelFactor (23.0))
{
    restGain = (double) bridgeTable.lookup ((float) restVoltage);

    const auto initialiseStage = [] (RCStage& stage, double capacitance, double resistance, double start)
    {
        stage.capacitance = capacitance;
        stage.resistance = resistance;
        stage.setSampleRate (44100.0, start);
    };

    initialiseStage (compressorCap, holdCapacitance, compressorCapResistance, restVoltage);
    initialiseStage (compressorAutoCap, trackerCapacitance, trackerLeakResistance, 0.0);
    initialiseStage (limiterCap, holdCapacitance, limiterCapResistance, restVoltage);
    initialiseStage (limiterAutoCap, trackerCapacitance, trackerLeakResistance, 0.0);
    initialiseStage (limiterPreCap, preDetectorCapacitance, preDetectorDischargeResistance, 0.0);

    computeCoefficients();

    const auto driveTarget = decibelFactor (30.0);
    driveRamp = LinearRamp { 100, 100, 0.0, driveTarget, driveTarget / 100.0 };
    mixRamp = LinearRamp { 100, 100, 0.0, 1.0, 0.01 };
}

TQRK77RCompressor::~TQRK77RCompressor() = default;

void TQRK77RCompressor::computeCoefficients()
{
    compAttackCoef = compressorCap.coefficientFor (compAttackResistor);
    compReleaseCoef = compressorCap.coefficientFor (compReleaseResistor);
    limAttackCoef = limiterCap.coefficientFor (limAttackResistor);
    limReleaseCoef = limiterCap.coefficientFor (limReleaseResistor);
    leakCoef = limiterAutoCap.coefficientFor (trackerLeakResistance);
    preChargeCoef = limiterPreCap.coefficientFor (preDetectorChargeResistance);

    // How far the ratio curve's continuation is followed depends on the attack coefficient.
    ratioTable.setAttackCoefficient (compAttackCoef);
}

void TQRK77RCompressor::prepareToPlay (double newSampleRate, int newNumChannels, int maxBlockSize)
{
    sampleRate = newSampleRate;
    numChannels = std::max (0, newNumChannels);

    if ((size_t) numChannels != channelMeters.size())
    {
        channelMeters.assign ((size_t) numChannels, ChannelGainMeter {});

        for (auto& meter : channelMeters)
            meter.value = restGain;
    }

    for (auto& meter : channelMeters)
        meter.setSampleRate (sampleRate);

    colourEQ.clear();
    addColourStages (colourEQ);
    colourEQ.prepare (sampleRate, numChannels + 1);

    for (auto* stage : { &compressorCap, &compressorAutoCap, &limiterCap, &limiterAutoCap, &limiterPreCap })
        stage->setSampleRate (sampleRate, 0.0);

    computeCoefficients();

    limiterSideChainEQ.clear();
    addLimiterSideChainStages (limiterSideChainEQ);
    limiterSideChainEQ.prepare (sampleRate, 1);

    // A preparation starts the side chains from silence too, so that the same input after the
    // same preparation always gives the same output.
    compressorHPF.reset();
    limiterHPF.reset();
    updateHPF (lastHpfFrequency);

    lastGain = 1.0;

    driveRamp.snap (sampleRate);
    mixRamp.snap (sampleRate);

    reserveBlock (maxBlockSize > 0 ? maxBlockSize : defaultMaxBlockSize (sampleRate));
}

void TQRK77RCompressor::reserveBlock (int maxBlockSize)
{
    // Rows start on 64-byte boundaries relative to the first one.
    const auto stride = maxBlockSize < std::numeric_limits<int>::max() - 15 ? (maxBlockSize + 15) & ~15 : maxBlockSize;
    const auto size = (size_t) 4 * (size_t) stride;

    if (size > workSpace.size())
        workSpace.resize (size);

    rowStride = stride;
}

void TQRK77RCompressor::update (OrvaneK77RData settings)
{
    limiterOn = settings.limitMode != 0;
    compressorOn = settings.compressMode != 0;

    if (settings.limitMode == 2)
        limAttackResistor = limiterFastAttack;
    else if (settings.limitMode == 1)
        limAttackResistor = limiterSlowAttack;

    if (settings.limitRecoveryIndex >= 0 && settings.limitRecoveryIndex <= limiterAutoRecoveryIndex)
        limReleaseResistor = limiterRecoveryResistances[settings.limitRecoveryIndex];

    limAutoRelease = settings.limitRecoveryIndex == limiterAutoRecoveryIndex;

    if (settings.compressMode == 2)
        compAttackResistor = compressorFastAttack;
    else if (settings.compressMode == 1)
        compAttackResistor = compressorSlowAttack;

    if (settings.compRecoveryIndex >= 0 && settings.compRecoveryIndex <= compressorAutoRecoveryIndex)
        compReleaseResistor = compressorRecoveryResistances[settings.compRecoveryIndex];

    compAutoRelease = settings.compRecoveryIndex == compressorAutoRecoveryIndex;

    if (const auto* table = RatioTable::forRatioIndex (settings.ratioIndex))
        ratioTable = *table;

    computeCoefficients();

    // The make-up gain acts only while the compressor is on.
    const auto driveDb = compressorOn ? ((settings.gainDb + 19.0) - 20.0) + 31.0 : 30.0;
    driveRamp.setTarget (decibelFactor (driveDb));

    thresholdGain = decibelFactor (20.0 - settings.thresholdDb);
    limitLevelGain = decibelFactor ((15.0 - settings.limitLevelDb) - 0.76);

    mixRamp.setTarget (settings.mixAmount);

    if (settings.hpfFrequency != lastHpfFrequency)
    {
        updateHPF (settings.hpfFrequency);
        lastHpfFrequency = settings.hpfFrequency;
    }

    calibrationGain = settings.calibrationGain;
}

void TQRK77RCompressor::updateHPF (double frequency)
{
    if (frequency >= hpfOnFrequency)
    {
        const auto designed = TQR::ButterworthHighPass::design (frequency, sampleRate);
        compressorHPF.setDesign (designed);
        limiterHPF.setDesign (designed);
    }
    else
    {
        compressorHPF.makeInactive();
        limiterHPF.makeInactive();
    }
}

void TQRK77RCompressor::prepareSideChains (float** channels, const Rows& rows, int n, int numExternal)
{
    const int numMain = numChannels;
    auto* const compressorSideChain = rows.compressorSideChain;
    auto* const limiterSideChain = rows.limiterSideChain;

    driveRamp.run (rows.drive, n);
    mixRamp.run (rows.mix, n);

    // The compressor's side chain: the external channels at the calibrated level, or the mean
    // of the main channels as they arrive.
    if (numExternal >= 1)
        meanOfRows (compressorSideChain, channels + numMain, numExternal, (float) (calibrationGain / (double) numExternal), n);
    else
        meanOfRows (compressorSideChain, channels, numMain, (float) (1.0 / (double) numMain), n);

    // With an external side chain the limiter's is the same sum as the compressor's (a copy
    // gives the same values), equalised on the colour equaliser's extra channel.
    if (numExternal >= 1)
        TQR::VectorOps::copy (limiterSideChain, compressorSideChain, n);

    // The colour equaliser over the main channels, in place (the raw input is not needed any
    // more), and that extra channel, two at a time.
    const int numEqualised = numExternal >= 1 ? numMain + 1 : numMain;
    const auto equalisedRow = [&] (int c)
    { return c < numMain ? channels[c] : limiterSideChain; };

    for (int c = 0; c < numEqualised; c += 2)
    {
        if (c + 1 < numEqualised)
            colourEQ.processPair (equalisedRow (c), c, equalisedRow (c + 1), c + 1, n);
        else
            colourEQ.process (equalisedRow (c), n, c);
    }

    // Without one, the limiter's side chain is the mean of the equalised main channels.
    if (numExternal < 1)
        meanOfRows (limiterSideChain, channels, numMain, (float) (1.0 / (double) numMain), n);

    // Both side chains' high-pass filters where they are on, the limiter's followed by its
    // equaliser (in that order the filters' state-variable stages form one chain, which runs
    // side by side with the compressor's high-pass).
    TQR::SVFilterState* limiterHead[1] = {};
    TQR::SVFilterState* compressorChain[1] = {};

    if (lastHpfFrequency >= hpfOnFrequency)
    {
        limiterHead[0] = limiterHPF.activeState();
        compressorChain[0] = compressorHPF.activeState();
    }

    limiterSideChainEQ.processWithHead (limiterSideChain, n, 0, limiterHead, limiterHead[0] != nullptr ? 1 : 0,
                                        compressorSideChain, compressorChain, compressorChain[0] != nullptr ? 1 : 0);

    // Only the limiter rectifies: the compressor's detector responds to the positive
    // excursions of its side chain alone, negative values lying below its ratio curve.
    TQR::VectorOps::abs (limiterSideChain, n);
}

void TQRK77RCompressor::processSamples (float** channels, int numSamples, int numExternalChannels)
{
    const int n = numSamples;

    // Without main channels the internal side chains would be an average of nothing.
    if (n < 1 || (numChannels < 1 && numExternalChannels < 1))
        return;

    if (n > rowStride)
        reserveBlock (n); // a block longer than prepareToPlay() was told of

    auto* const base = workSpace.data();
    const auto stride = (size_t) rowStride;
    const Rows rows { base, base + stride, base + 2 * stride, base + 3 * stride };

    // Both ramps standing still means constant drive and mix rows.
    const bool rampsStill = driveRamp.remaining == 0 && mixRamp.remaining == 0;

    prepareSideChains (channels, rows, n, numExternalChannels);

    if (compressorOn && limiterOn)
        solveGains<true, true> (rows, n);
    else if (compressorOn)
        solveGains<true, false> (rows, n);
    else if (limiterOn)
        solveGains<false, true> (rows, n);
    else
        solveGains<false, false> (rows, n);

    applyGains (channels, rows, n, rampsStill);
    flushTinyState();
}

namespace
{
// One sample of the detector circuit: the gain solve and the capacitors' charge and recovery,
// with the block's constants. The two curve look-ups are written out here from their parts; they
// compute exactly what RatioTable::lookup() and TQRDiodeBridgeLUT::lookup() do.
//
// The fast variant (exact = false) gives up on a sample, leaving its state untouched, as soon as
// a look-up leaves its table, where the curve needs a function call (the bridge's formula, the
// ratio curve's continuation); the exact variant then runs that sample. Keeping calls out of
// the common path keeps the loop's values in registers.
struct DetectorCircuit
{
    struct State
    {
        double s1, s2, s3, s4, s5, gain;
    };

    double v0, compAttack, compRelease, limAttack, limRelease, leak, preCharge, preDischarge;
    double compTrack, limTrack, threshold, limitLevel;

    const RatioTable* ratio;
    const float* ratioEntries;
    float ratioFirst, ratioMinInput, ratioScale, ratioLastPosition;
    const float* bridgeEntries;

    // The target of a table position at or above 1 (below 1 it is the first entry, the curve's
    // low plateau, which step() takes care of).
    template <bool exact>
    bool ratioTargetAbovePlateau (float position, double& target) const noexcept
    {
        if (position < ratioLastPosition)
        {
            target = (double) interpolateTable (ratioEntries, position);
            return true;
        }

        if constexpr (! exact)
            return false;

        target = (double) ratio->continueAbove (position);
        return true;
    }

    template <bool exact>
    bool bridgeGain (double voltage, double& gain) const noexcept
    {
        const float v = (float) voltage;
        const float position = (v - TQRDiodeBridgeLUT::minInput) * TQRDiodeBridgeLUT::scale;

        if (TQRDiodeBridgeLUT::covers (position))
        {
            gain = (double) interpolateTable (bridgeEntries, position);
            return true;
        }

        if constexpr (! exact)
            return false;

        gain = (double) TQRDiodeBridgeLUT::func (v);
        return true;
    }

    template <bool compressorActive, bool limiterActive, bool compAuto, bool limAuto, bool exact>
    bool step (State& state, double a, double b, double drive) const noexcept
    {
        return step<compressorActive, limiterActive, compAuto, limAuto, exact> (state.s1, state.s2, state.s3, state.s4, state.s5, state.gain, a, b, drive);
    }

    // The same on the state's variables one by one (s1 ... s5 and the gain), in and out.
    template <bool compressorActive, bool limiterActive, bool compAuto, bool limAuto, bool exact>
    bool step (double& s1Io, double& s2Io, double& s3Io, double& s4Io, double& s5Io, double& gainIo, double a, double b, double drive) const noexcept
    {
        const double s1 = s1Io;
        const double s2 = s2Io;
        const double s3 = s3Io;
        const double s4 = s4Io;
        const double s5 = s5Io;

        // The gain of the sample's starting voltages: what every pass gives in which neither
        // capacitor charges, and the gain itself with both detectors off.
        double uncharged;

        if (! bridgeGain<exact> (std::max (s1, s3), uncharged))
            return false;

        double s1Charged = s1;
        double s3Charged = s3;
        double s5Charged = s5;
        double gain = uncharged;

        // Below the second entry of the ratio curve (its low plateau) the target does not depend
        // on the gain, nor does whether the hold capacitor charges toward it.
        const double plateauTarget = (double) ratioFirst;
        const bool plateauCharges = plateauTarget > s1;

        if constexpr (compressorActive || limiterActive)
        {
            gain = gainIo;

            for (int pass = 1;; ++pass)
            {
                bool charged = false;

                if constexpr (limiterActive)
                {
                    const double v = std::min (preDetectorRail, ((drive * (b * gain)) * limitLevel - preDetectorOffset) * preDetectorGain);
                    s5Charged = s5 + (v - s5) * preCharge;
                    const double aboveDrop = s5Charged - diodeDrop;
                    const double w = aboveDrop > 0.0 ? aboveDrop : 0.0; // max (0, s5 - drop), NaN giving 0
                    const bool limiterCharges = w > s3;
                    s3Charged = limiterCharges ? s3 + (w - s3) * limAttack : s3;
                    charged = limiterCharges;
                }

                if constexpr (compressorActive)
                {
                    const float y = (float) ((a * gain) * threshold);
                    const float position = (y - ratioMinInput) * ratioScale;
                    double t = plateauTarget;
                    bool compressorCharges = plateauCharges;

                    if (position >= 1.0f)
                    {
                        if (! ratioTargetAbovePlateau<exact> (position, t))
                            return false;

                        compressorCharges = t > s1;
                    }

                    s1Charged = compressorCharges ? s1 + (t - s1) * compAttack : s1;
                    charged = charged || compressorCharges;
                }

                double g = uncharged;

                if (charged && ! bridgeGain<exact> (std::max (s1Charged, s3Charged), g))
                    return false;

                const bool converged = ! (std::abs (g - gain) >= TQRK77RCompressor::solveTolerance); // NaN ends it too
                gain = g;

                if (converged || pass == TQRK77RCompressor::maxSolvePasses)
                    break;
            }
        }

        recover (compAuto, limAuto, s1, s2, s3, s4, s5, s1Charged, s3Charged, s5Charged, s1Io, s2Io, s3Io, s4Io, s5Io);
        gainIo = gain;
        return true;
    }

    // The recovery of one sample from its starting voltages s1 ... s5: each hold capacitor
    // discharges toward the rest voltage (plus its tracking capacitor's voltage in automatic
    // recovery) from the voltage its charge left it at, the tracking capacitors follow and leak,
    // the pre-detector discharges. With the charged voltages equal to the starting ones it is a
    // sample of silence.
    TQR_ALWAYS_INLINE void recover (bool compAuto, bool limAuto,
                                    double s1, double s2, double s3, double s4, double s5,
                                    double s1Charged, double s3Charged, double s5Charged,
                                    double& s1Out, double& s2Out, double& s3Out, double& s4Out, double& s5Out) const noexcept
    {
        if (limAuto)
        {
            s3Out = s3Charged + ((s4 + v0) - s3) * limRelease;
            s4Out = s4 + ((s3 - v0) - s4) * limTrack - s4 * leak;
        }
        else
        {
            s3Out = s3Charged + (v0 - s3) * limRelease;
            s4Out = s4 - s4 * leak;
        }

        if (compAuto)
        {
            s1Out = s1Charged + ((s2 + v0) - s1) * compRelease;
            s2Out = s2 + ((s1 - v0) - s2) * compTrack - s2 * leak;
        }
        else
        {
            s1Out = s1Charged + (v0 - s1) * compRelease;
            s2Out = s2 - s2 * leak;
        }

        s5Out = s5Charged - s5 * preDischarge;
    }
};

// The detector circuit with the model's constants of the block.
DetectorCircuit makeDetectorCircuit (TQRK77RCompressor& model) noexcept
{
    return DetectorCircuit {
        model.restVoltage,
        model.compAttackCoef,
        model.compReleaseCoef,
        model.limAttackCoef,
        model.limReleaseCoef,
        model.leakCoef,
        model.preChargeCoef,
        model.limiterPreCap.coefficient,
        model.compressorAutoCap.coefficientFor (model.compReleaseResistor),
        model.limiterAutoCap.coefficientFor (model.limReleaseResistor),
        model.thresholdGain,
        model.limitLevelGain,
        &model.ratioTable,
        model.ratioTable.table,
        model.ratioTable.table[0],
        model.ratioTable.minInput,
        model.ratioTable.scale,
        (float) (model.ratioTable.size - 1),
        model.bridgeTable.getTable().data(),
    };
}

// The samples the fast variant gives up on (a look-up outside its table), run by the exact
// variant out of line. Everything goes by value, so that the common path can keep the circuit's
// constants and state in registers: nothing it holds is reachable from here.
template <bool compressorActive, bool limiterActive, bool compAuto, bool limAuto>
[[gnu::noinline, gnu::cold]] DetectorCircuit::State exactStep (DetectorCircuit circuit, DetectorCircuit::State state, double a, double b, double drive) noexcept
{
    circuit.step<compressorActive, limiterActive, compAuto, limAuto, true> (state, a, b, drive);
    return state;
}

// The gain solve over a block (see solveGains()), built for SSE2 and for AVX2: the scalar
// arithmetic is the same, AVX2 only spares the register copies of SSE2's two-operand forms.
template <bool compressorActive, bool limiterActive, bool compAuto, bool limAuto>
TQR_ALWAYS_INLINE void solveRow (const DetectorCircuit* circuitIn,
                                 DetectorCircuit::State* stateInOut,
                                 float* sideChainAndGain,
                                 const float* limiterSideChain,
                                 const float* driveRow,
                                 int n) noexcept
{
    const auto circuit = *circuitIn;

    // The state in separate variables, so that g++ neither keeps it in memory nor packs it into
    // vectors.
    double s1 = stateInOut->s1, s2 = stateInOut->s2, s3 = stateInOut->s3;
    double s4 = stateInOut->s4, s5 = stateInOut->s5, gain = stateInOut->gain;

    for (int i = 0; i < n; ++i)
    {
        const double a = (double) sideChainAndGain[i];
        const double b = (double) limiterSideChain[i];
        const double drive = (double) driveRow[i];

        if (! circuit.template step<compressorActive, limiterActive, compAuto, limAuto, false> (s1, s2, s3, s4, s5, gain, a, b, drive))
        {
            const auto next = exactStep<compressorActive, limiterActive, compAuto, limAuto> (circuit, DetectorCircuit::State { s1, s2, s3, s4, s5, gain }, a, b, drive);
            s1 = next.s1;
            s2 = next.s2;
            s3 = next.s3;
            s4 = next.s4;
            s5 = next.s5;
            gain = next.gain;
        }

        sideChainAndGain[i] = (float) gain;
    }

    *stateInOut = DetectorCircuit::State { s1, s2, s3, s4, s5, gain };
}
} // namespace

// The serial part of the circuit, sample by sample. Each sample's gain goes into the
// compressor's side-chain row in place of the side-chain value it was solved from (the gain is a
// single-precision look-up widened to double, so the row holds it exactly).
template <bool compressorActive, bool limiterActive>
void TQRK77RCompressor::solveGains (const Rows& rows, int n) noexcept
{
    float* const sideChainAndGain = rows.compressorSideChain;
    const float* const limiterSideChain = rows.limiterSideChain;
    const float* const driveRow = rows.drive;

    const auto circuit = makeDetectorCircuit (*this);

    DetectorCircuit::State state {
        compressorCap.state, compressorAutoCap.state, limiterCap.state, limiterAutoCap.state, limiterPreCap.state, lastGain
    };

    // The recovery modes as constants of the loop too.
    if (compAutoRelease && limAutoRelease)
        TQR::SimdDispatch::runSerial<solveRow<compressorActive, limiterActive, true, true>> (&circuit, &state, sideChainAndGain, limiterSideChain, driveRow, n);
    else if (compAutoRelease)
        TQR::SimdDispatch::runSerial<solveRow<compressorActive, limiterActive, true, false>> (&circuit, &state, sideChainAndGain, limiterSideChain, driveRow, n);
    else if (limAutoRelease)
        TQR::SimdDispatch::runSerial<solveRow<compressorActive, limiterActive, false, true>> (&circuit, &state, sideChainAndGain, limiterSideChain, driveRow, n);
    else
        TQR::SimdDispatch::runSerial<solveRow<compressorActive, limiterActive, false, false>> (&circuit, &state, sideChainAndGain, limiterSideChain, driveRow, n);

    compressorCap.state = state.s1;
    compressorAutoCap.state = state.s2;
    limiterCap.state = state.s3;
    limiterAutoCap.state = state.s4;
    limiterPreCap.state = state.s5;
    lastGain = state.gain;
}

void TQRK77RCompressor::applyGains (float** channels, const Rows& rows, int n, bool rampsStill) noexcept
{
    const float* const gains = rows.compressorSideChain;

    // The main channels hold the equalised signal (see prepareSideChains()).
    for (int c = 0; c < numChannels; ++c)
    {
        if (rampsStill)
            TQR::SimdDispatch::run<mixSteady> (channels[c], gains, (double) rows.drive[0], (double) rows.mix[0], makeUpGain, n);
        else
            TQR::SimdDispatch::run<mixRamping> (channels[c], gains, (const float*) rows.drive, (const float*) rows.mix, makeUpGain, n);
    }

    // Every meter takes the same gains with the same coefficients, so meters that agree at the
    // start of the block agree at its end: a run of agreeing meters is smoothed once.
    const auto numMeters = channelMeters.size();

    for (size_t first = 0; first < numMeters;)
    {
        auto& meter = channelMeters[first];
        const auto start = meter.value;
        meter.value = TQR::SimdDispatch::runSerial<smoothGains> (start, meter.inCoef, meter.keepCoef, gains, n);

        auto next = first + 1;

        for (; next < numMeters; ++next)
        {
            auto& other = channelMeters[next];

            if (! (other.value == start && other.inCoef == meter.inCoef && other.keepCoef == meter.keepCoef))
                break;

            other.value = meter.value;
        }

        first = next;
    }
}

void TQRK77RCompressor::processSamplesBypassed (float**, int numSamples)
{
    const auto circuit = makeDetectorCircuit (*this);

    double s1 = compressorCap.state;
    double s2 = compressorAutoCap.state;
    double s3 = limiterCap.state;
    double s4 = limiterAutoCap.state;
    double s5 = limiterPreCap.state;

    for (int i = 0; i < numSamples; ++i)
    {
        circuit.recover (compAutoRelease, limAutoRelease, s1, s2, s3, s4, s5, s1, s3, s5, s1, s2, s3, s4, s5);

        const double g = (double) bridgeTable.lookup ((float) std::max (s1, s3));

        for (auto& meter : channelMeters)
            meter.value = meter.inCoef * g + meter.keepCoef * meter.value;
    }

    compressorCap.state = s1;
    compressorAutoCap.state = s2;
    limiterCap.state = s3;
    limiterAutoCap.state = s4;
    limiterPreCap.state = s5;

    flushTinyState();
}

void TQRK77RCompressor::flushTinyState() noexcept
{
    flushTiny (compressorAutoCap.state);
    flushTiny (limiterAutoCap.state);
    flushTiny (limiterPreCap.state);
}
