#pragma once

#include "LinearRamp.h"

#include <cstdint>

/**
    One complete setting of the channel: everything a user sets, the calibration gain of the slot
    and the meter value that block processing publishes for the editor.

    A plain value type. The processor keeps two live records (slots A and B) and one per factory
    program; the compressor model takes copies by value. Every decibel field is stored together
    with its linear factor (see factorFromDecibels()). The record checks no ranges.
*/
struct OrvaneK77RData
{
    /** Calibration gain of a slot for a level of 22 dBu at 0 dBFS. */
    static constexpr double defaultCalibrationGain = 14.5075;

    /** Calibration gain for N dBu at 0 dBFS is this times 10^(N/20). */
    static constexpr double calibrationReference = 1.1523716449737549;

    double mixAmount = 1.0;                 ///< share of the processed signal, 0 ... 1
    double hpfFrequency = 20.0;             ///< side-chain high-pass in Hz; below 20.01 it is off
    std::int32_t limitMode = 0;             ///< 0 Off, 1 Slow, 2 Fast
    std::int32_t compressMode = 2;          ///< 0 Off, 1 Slow, 2 Fast
    std::int32_t meterMode = 1;             ///< 0 In, 1 Control (gain reduction), 2 Out
    double gainDb = 2.0;                    ///< make-up gain in dB, 0 ... 20
    double gainLinear = factorFromDecibels (2.0);
    std::int32_t ratioIndex = 2;            ///< 0 ... 4 = 1.5:1, 2:1, 3:1, 4:1, 6:1
    double thresholdDb = -4.0;              ///< compressor threshold in dBu, -20 ... +10 in steps of 2
    double thresholdLinear = factorFromDecibels (-4.0);
    std::int32_t compRecoveryIndex = 4;     ///< 0 ... 4 = 100 ms, 400 ms, 800 ms, 1.5 s, Auto
    double limitLevelDb = 8.0;              ///< limiter level in dBu, +4 ... +12 in steps of 0.5
    double limitLevelLinear = factorFromDecibels (8.0);
    std::int32_t limitRecoveryIndex = 3;    ///< 0 ... 3 = 100 ms, 200 ms, 800 ms, Auto
    LinearRamp bypassRamp { 100, 0, 0.0, 0.0, 0.0 }; ///< target 1 = bypassed; current = crossfade position
    bool extSidechain = true;               ///< the external side chain feeds the detectors when connected
    double calibrationGain = defaultCalibrationGain; ///< input scaling of the slot's calibration level
    double meterLevel = 0.0;                ///< meter value published by block processing

    OrvaneK77RData() = default;

    /** Copies taken by value copy every field unchanged. */
    OrvaneK77RData (const OrvaneK77RData&) = default;

    /** Loads the settings of another record into this one: every setting a user sets is copied
        with its factor recomputed, the bypass moves toward the source's bypass target through this
        record's own ramp, and this record keeps its calibration gain, meter value and ramp length. */
    OrvaneK77RData& operator= (const OrvaneK77RData& source) noexcept;

    /** Sets gainLinear, thresholdLinear and limitLevelLinear from their decibel fields. */
    void recomputeFactors() noexcept;

    /** The decibel rule: 10^(dB / 20) in double precision, and 0 for -100 dB or less. */
    static double factorFromDecibels (double decibels) noexcept;

    /** The calibration gain for a level in dBu at 0 dBFS: calibrationReference x 10^(0.05 dBu). */
    static double calibrationGainForDbu (double dbu) noexcept;
};
