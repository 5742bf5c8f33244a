#pragma once

#include "ButterworthHighPass.h"
#include "FilterCascade.h"
#include "LinearRamp.h"
#include "OrvaneK77RData.h"
#include "RCStage.h"
#include "RatioTable.h"
#include "TQRDiodeBridgeLUT.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/**
    The circuit model of the compressor/limiter channel, run sample by sample at the model's
    rate (the host rate times the oversampling factor).

    Audio path: a fixed colour equaliser on every main channel, then one diode-bridge gain
    element shared by all channels, a drive (make-up) gain, the fixed make-up of the output
    stage and a dry/wet mix against the equalised input.

    Detectors, both sensing the signal after the gain element (feedback topology), the limiter's
    after the drive as well:
    - the compressor: its side chain (the mean of the raw inputs, or the external side chain)
      through a second-order high-pass, mapped by the chosen ratio curve to a target voltage
      toward which the hold capacitor (22 uF) charges through the attack resistance;
    - the limiter: its side chain (the mean of the equalised inputs, or the equalised external
      side chain) through its own high-pass and equaliser, rectified, amplified into a fast
      pre-detector (600 ohm on 1 nF), whose voltage above a 0.6 V diode drop charges the
      limiter's hold capacitor (22 uF) through its attack resistance.
    Each hold capacitor discharges toward the rest voltage (0.1 V) through its recovery
    resistance, or, in automatic recovery, toward the rest voltage plus the voltage of a slow
    tracking capacitor (125 uF, leaking through 68 kohm) that follows the hold voltage, so that a
    short burst recovers fast and long compression slowly. The larger hold voltage sets the
    bridge's gain.

    Because the detectors see the gain they set, each sample's gain is solved by a short
    fixed-point iteration (at most six passes) that starts from the previous sample's gain.

    A plain class, held by value by the processor, which prepares it, hands it copies of the
    active settings record with update() at block boundaries on the audio thread, runs it on
    every block, and reads some members directly (channelMeters, numChannels, restGain,
    sampleRate, driveRamp, mixRamp, limiterSideChainEQ). The members below carry the circuit's
    names; treat everything but those as read-only outside the class.

    Real time: processSamples() and processSamplesBypassed() take no lock, make no system call
    and allocate nothing as long as no block is longer than the one prepareToPlay() reserved
    work space for. update() allocates nothing and only computes a few coefficients; it must
    not run while a block is processed (the processor hands settings over between blocks).
    prepareToPlay() rebuilds the equalisers and may allocate.
*/
class TQRK77RCompressor
{
public:
    /** Control voltage of the gain element at rest, in volts. */
    static constexpr double defaultRestVoltage = 0.1;

    /** Lowest side-chain high-pass frequency in Hz; below it the high-pass is off. */
    static constexpr double hpfOnFrequency = 20.01;

    /** Most passes of the per-sample gain solve. */
    static constexpr int maxSolvePasses = 6;

    /** The gain solve ends when a pass changes the gain by less than this. */
    static constexpr double solveTolerance = 1.0e-8;

    /** Tracking and pre-detector voltages smaller than this are set to 0 at the end of each
        block, so that long silence never leaves them decaying through subnormal numbers. They
        are far below anything that reaches the audio: added to the rest voltage they vanish. */
    static constexpr double stateFloor = 1.0e-20;

    /** Longest block the work space is reserved for by default at a rate: 4096 samples at
        48 kHz and below, scaled with the rate above. */
    static int defaultMaxBlockSize (double sampleRate) noexcept;

    /** The fixed colour equaliser's stages: a state-variable high-pass at 9.5 Hz, bells at
        22.5 Hz (-0.06 dB), 40 Hz (+0.06 dB) and 230 Hz (-0.035 dB), and high shelves at 12 kHz
        (-0.4 dB) and 20 kHz (-0.2 dB). At model rates too low to carry a shelf's corner (up to
        40 kHz for 20 kHz, 24 kHz for 12 kHz), the shelf is designed at the highest corner the
        rate allows, just below its Nyquist frequency (TQR::IIRFilter::limitedCorner()). */
    static constexpr TQR::FilterStageDesign colourStages[] = {
        { TQR::SVHighPass, 9.5, 0.796, 1.0 },
        { TQR::SVBell, 22.5, 5.0, 0.9931160484209338 },
        { TQR::SVBell, 40.0, 0.7, 1.0069316688518042 },
        { TQR::SVBell, 230.0, 0.3, 0.9959785837251127 },
        { TQR::HighShelf, 12000.0, 0.5, 0.954992586021436 },
        { TQR::HighShelf, 20000.0, 1.2, 0.9772372209558107 },
    };

    /** The limiter side chain's fixed stages: a high shelf at 5 kHz and a state-variable low
        shelf at 20 Hz, both -0.5 dB. (Up to 10 kHz the shelf's corner is limited as
        the colour equaliser's are.) */
    static constexpr TQR::FilterStageDesign limiterSideChainStages[] = {
        { TQR::HighShelf, 5000.0, 0.1, 0.9440608762859234 },
        { TQR::SVLowShelf, 20.0, 0.5, 0.9440608762859234 },
    };

    /** Adds the colour equaliser's stages to a cascade. */
    static void addColourStages (TQR::FilterCascade& cascade);

    /** Adds the limiter side chain's stages to a cascade. */
    static void addLimiterSideChainStages (TQR::FilterCascade& cascade);

    /** Builds the model with placeholder values; prepareToPlay() and update() must come before
        any processing. Computes the diode-bridge table. */
    TQRK77RCompressor();

    ~TQRK77RCompressor();

    TQRK77RCompressor (const TQRK77RCompressor&) = delete;
    TQRK77RCompressor& operator= (const TQRK77RCompressor&) = delete;

    /** Prepares for the model rate (host rate times oversampling factor) and the main channel
        count: rebuilds the equalisers, clears every filter, sets the capacitor voltages to 0
        and lastGain to 1, snaps the ramps and reserves work space for blocks of up to
        maxBlockSize samples (0 or less: defaultMaxBlockSize (sampleRate)). Channel meters keep
        their values when the channel count is unchanged and start at restGain otherwise.
        Allocates; not for the audio thread's block processing. */
    void prepareToPlay (double sampleRate, int numChannels, int maxBlockSize = 0);

    /** Maps a settings record onto the circuit: detector flags, attack and recovery
        resistances with their coefficients, drive and mix targets (ramped), threshold and
        limit-level gains, the ratio curve (an index outside 0 ... 4 keeps the current one),
        the side-chain high-pass (only when its frequency changed) and the calibration gain.
        Cheap and allocation-free. */
    void update (OrvaneK77RData settings);

    /** Sets both side-chain high-pass filters: a second-order Butterworth high-pass at
        frequency for 20.01 Hz and above (TQR::ButterworthHighPass: the bilinear section,
        prewarped, run in a form that stays stable at every rate; its corner limited below the
        Nyquist frequency as TQR::IIRFilter::limitedCorner() does), off below. Their running
        state stays. */
    void updateHPF (double frequency);

    /** Runs the model over one block in place. channels[0 ... numChannels - 1] are the main
        channels (distinct buffers); the next numExternalChannels pointers are the external
        side chain (read only; 0 or less means none, and the side chains are then taken from the
        main channels). Needs a prepareToPlay() for the current channel count. A block longer than
        prepareToPlay() reserved work space for is processed too, but its work space is
        allocated then (once). */
    void processSamples (float** channels, int numSamples, int numExternalChannels);

    /** Lets the hold capacitors recover and the channel meters follow for numSamples samples as
        if the input were silent; the audio, side chains, ramps, filters and lastGain stay
        untouched. channels is not used. */
    void processSamplesBypassed (float** channels, int numSamples);

    //==============================================================================
    std::vector<ChannelGainMeter> channelMeters; ///< one gain meter per main channel, built by prepareToPlay()
    TQR::FilterCascade colourEQ; ///< colour equaliser: channel c for main channel c, channel numChannels for the external side chain
    TQRDiodeBridgeLUT bridgeTable; ///< the gain element's gain against its control voltage
    RatioTable ratioTable; ///< the compressor detector's ratio curve, followed above its range as far as compAttackCoef allows (set with the coefficients)

    double restVoltage = defaultRestVoltage; ///< control voltage at rest; target of the plain recovery

    RCStage compressorCap; ///< compressor hold capacitor (s1)
    RCStage compressorAutoCap; ///< compressor auto-recovery tracking capacitor (s2)
    RCStage limiterCap; ///< limiter hold capacitor (s3)
    RCStage limiterAutoCap; ///< limiter auto-recovery tracking capacitor (s4)
    RCStage limiterPreCap; ///< limiter pre-detector capacitor (s5)

    TQR::FilterCascade limiterSideChainEQ; ///< fixed equaliser of the limiter's side chain
    TQR::ButterworthHighPass compressorHPF; ///< high-pass of the compressor's side chain
    TQR::ButterworthHighPass limiterHPF; ///< high-pass of the limiter's side chain (before its equaliser)

    bool limiterOn = false; ///< limiter detector active
    bool compressorOn = false; ///< compressor detector active

    double compAttackResistor = 270.0; ///< charge resistance of the compressor hold capacitor, ohm
    double compReleaseResistor = 71900.0; ///< discharge resistance of the compressor hold capacitor, ohm
    bool compAutoRelease = true; ///< compressor recovery is automatic
    double limAttackResistor = 2747.0; ///< charge resistance of the limiter hold capacitor, ohm
    double limReleaseResistor = 71900.0; ///< discharge resistance of the limiter hold capacitor, ohm
    bool limAutoRelease = true; ///< limiter recovery is automatic

    LinearRamp driveRamp; ///< drive gain after the gain element
    double makeUpGain; ///< fixed make-up of the processed path, +4 dB
    double thresholdGain; ///< factor of the compressor's side chain, from the threshold
    double limitLevelGain; ///< factor of the limiter's side chain, from the limit level
    LinearRamp mixRamp; ///< share of the processed signal

    double lastHpfFrequency = 0.0; ///< high-pass frequency last handed to updateHPF() by update()

    double compAttackCoef = 0.0; ///< per-sample charge coefficient of the compressor hold capacitor
    double compReleaseCoef = 0.0; ///< per-sample discharge coefficient of the compressor hold capacitor
    double limAttackCoef = 0.0; ///< per-sample charge coefficient of the limiter hold capacitor
    double limReleaseCoef = 0.0; ///< per-sample discharge coefficient of the limiter hold capacitor
    double leakCoef = 0.0; ///< per-sample leak of both tracking capacitors (68 kohm)
    double preChargeCoef = 0.0; ///< per-sample charge coefficient of the pre-detector (600 ohm)

    double restGain = 0.0; ///< the bridge's gain at the rest voltage, about -33.70 dB
    double lastGain = 1.0; ///< gain of the last processed sample
    double calibrationGain = OrvaneK77RData::defaultCalibrationGain; ///< scales the external side chain
    double sampleRate = 44100.0; ///< model rate of the last prepareToPlay()
    int numChannels = 0; ///< main channel count of the last prepareToPlay()

private:
    struct Rows;

    void reserveBlock (int maxBlockSize);
    void prepareSideChains (float** channels, const Rows& rows, int numSamples, int numExternalChannels);
    void computeCoefficients();

    template <bool compressorActive, bool limiterActive>
    void solveGains (const Rows& rows, int numSamples) noexcept;

    void applyGains (float** channels, const Rows& rows, int numSamples, bool rampsStill) noexcept;

    void flushTinyState() noexcept;

    // Work rows of one block: the compressor's and the limiter's side chains, the drive and the
    // mix, each rowStride floats apart. (The main channels are equalised in place.)
    std::vector<float> workSpace;
    int rowStride = 0;
};
