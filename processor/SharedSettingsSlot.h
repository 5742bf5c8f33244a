#pragma once

#include "OrvaneK77RData.h"

#include <atomic>
#include <cstdint>

/**
    One live settings slot (A or B), shared without a lock between the threads that change a
    setting and the audio thread.

    Every setting a user sets is one atomic field, so a writer never blocks the audio thread and a
    reader never sees a half-written number. After changing fields a writer bumps the version; at
    the start of each block the audio thread compares the version with the one it took up last and,
    when it moved, copies the fields into a plain OrvaneK77RData of its own and hands that to the
    circuit model (see takeUp()). Decibel factors are computed by that copy, never stored here, so
    a dB value and its factor always agree.

    The bypass crossfade ramp itself belongs to the audio thread; the slot only holds its target.
    The meter value goes the other way: the audio thread publishes it, the editor reads it.
*/
class SharedSettingsSlot
{
public:
    /** A slot with the record defaults. */
    SharedSettingsSlot() noexcept;

    std::atomic<double> mixAmount; ///< share of the processed signal, 0 ... 1
    std::atomic<double> hpfFrequency; ///< side-chain high-pass in Hz
    std::atomic<std::int32_t> limitMode; ///< 0 Off, 1 Slow, 2 Fast
    std::atomic<std::int32_t> compressMode; ///< 0 Off, 1 Slow, 2 Fast
    std::atomic<std::int32_t> meterMode; ///< 0 In, 1 Control, 2 Out
    std::atomic<double> gainDb; ///< make-up gain in dB
    std::atomic<std::int32_t> ratioIndex; ///< 0 ... 4
    std::atomic<double> thresholdDb; ///< compressor threshold in dBu
    std::atomic<std::int32_t> compRecoveryIndex; ///< 0 ... 4
    std::atomic<double> limitLevelDb; ///< limiter level in dBu
    std::atomic<std::int32_t> limitRecoveryIndex; ///< 0 ... 3
    std::atomic<double> bypassTarget; ///< target of the slot's bypass crossfade: 1 bypassed, 0 in circuit
    std::atomic<bool> extSidechain; ///< the external side chain feeds the detectors when connected
    std::atomic<double> calibrationGain; ///< input scaling of the slot's calibration level
    std::atomic<double> meterLevel; ///< meter value published by block processing

    /** Tells the audio thread that fields changed; call after the writes of one change. */
    void changed() noexcept { version.fetch_add (1, std::memory_order_release); }

    /** The number of changes so far. */
    std::uint32_t getVersion() const noexcept { return version.load (std::memory_order_acquire); }

    /** Loads the settings of a record as the record assignment does: every setting a user sets,
        and the bypass target; the slot keeps its calibration gain and meter value. Bumps the
        version. */
    void loadSettings (const OrvaneK77RData& source) noexcept;

    /** A complete record of the slot: settings with their factors, bypass target, calibration
        gain and meter value. The bypass ramp of the copy stands at its target. */
    OrvaneK77RData snapshot() const noexcept;

    /** Copies the slot's fields into a record the caller owns (the audio thread's copy): the
        settings with their factors recomputed and the calibration gain. The record's bypass ramp
        and meter value are left alone. */
    void copySettingsInto (OrvaneK77RData& destination) const noexcept;

private:
    // The settings of loadSettings(), without telling the audio thread.
    void storeSettings (const OrvaneK77RData& source) noexcept;

    std::atomic<std::uint32_t> version { 0 };
};
