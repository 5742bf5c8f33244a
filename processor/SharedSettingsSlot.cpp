/*
 * Fills, updates and reads the atomic fields of one settings slot. Construction and loadSettings
 * share storeSettings, which writes each user setting with relaxed order; loadSettings then bumps
 * the version, whose release pairs with the audio thread's acquire load so that the stores are
 * visible when it calls copySettingsInto. snapshot builds a complete record for other readers from
 * the same fields plus the bypass target and the meter value.
 */
#include "SharedSettingsSlot.h"

namespace
{
// Relaxed order suffices per field because ordering across fields comes from the release and
// acquire on the version.
constexpr auto relaxed = std::memory_order_relaxed;
}

SharedSettingsSlot::SharedSettingsSlot() noexcept
{
    // A default record supplies the initial values, so a new slot matches a new record.
    const OrvaneK77RData defaults;

    // No version bump here, so a new slot starts at version 0.
    storeSettings (defaults);
    // The calibration gain and meter value are set only here; storeSettings and loadSettings leave
    // them as they are.
    calibrationGain.store (defaults.calibrationGain);
    meterLevel.store (defaults.meterLevel);

    static_assert (std::atomic<double>::is_always_lock_free && std::atomic<std::int32_t>::is_always_lock_free,
                   "settings are shared with the audio thread without locks");
}

void SharedSettingsSlot::loadSettings (const OrvaneK77RData& source) noexcept
{
    storeSettings (source);
    changed();
}

void SharedSettingsSlot::storeSettings (const OrvaneK77RData& source) noexcept
{
    mixAmount.store (source.mixAmount, relaxed);
    hpfFrequency.store (source.hpfFrequency, relaxed);
    limitMode.store (source.limitMode, relaxed);
    compressMode.store (source.compressMode, relaxed);
    meterMode.store (source.meterMode, relaxed);
    gainDb.store (source.gainDb, relaxed);
    ratioIndex.store (source.ratioIndex, relaxed);
    thresholdDb.store (source.thresholdDb, relaxed);
    compRecoveryIndex.store (source.compRecoveryIndex, relaxed);
    limitLevelDb.store (source.limitLevelDb, relaxed);
    limitRecoveryIndex.store (source.limitRecoveryIndex, relaxed);
    bypassTarget.store (source.bypassRamp.target, relaxed);
    extSidechain.store (source.extSidechain, relaxed);
}

void SharedSettingsSlot::copySettingsInto (OrvaneK77RData& destination) const noexcept
{
    destination.mixAmount = mixAmount.load (relaxed);
    destination.hpfFrequency = hpfFrequency.load (relaxed);
    destination.limitMode = limitMode.load (relaxed);
    destination.compressMode = compressMode.load (relaxed);
    destination.meterMode = meterMode.load (relaxed);
    destination.gainDb = gainDb.load (relaxed);
    destination.ratioIndex = ratioIndex.load (relaxed);
    destination.thresholdDb = thresholdDb.load (relaxed);
    destination.compRecoveryIndex = compRecoveryIndex.load (relaxed);
    destination.limitLevelDb = limitLevelDb.load (relaxed);
    destination.limitRecoveryIndex = limitRecoveryIndex.load (relaxed);
    destination.extSidechain = extSidechain.load (relaxed);
    destination.calibrationGain = calibrationGain.load (relaxed);
    // Factors are computed from the dB values just copied, so each factor matches the value beside
    // it.
    destination.recomputeFactors();
}

OrvaneK77RData SharedSettingsSlot::snapshot() const noexcept
{
    OrvaneK77RData record;
    copySettingsInto (record);
    record.bypassRamp.target = bypassTarget.load (relaxed);
    // The copy's crossfade stands settled at its target with no steps remaining.
    record.bypassRamp.current = record.bypassRamp.target;
    record.bypassRamp.remaining = 0;
    // Each field is loaded on its own, so a snapshot taken while a writer is changing fields can
    // hold old and new values together.
    record.meterLevel = meterLevel.load (relaxed);
    return record;
}
