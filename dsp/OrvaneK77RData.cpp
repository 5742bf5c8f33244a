/*
 * Converts decibel settings to linear factors and loads settings between records. The assignment
 * copies every user setting, recomputes the three factors from their decibel fields, and moves the
 * bypass through this record's own ramp instead of taking the source's position.
 */
#include "OrvaneK77RData.h"

#include <cmath>

double OrvaneK77RData::factorFromDecibels (double decibels) noexcept
{
    if (decibels <= -100.0)
        return 0.0;

    return std::pow (10.0, decibels * 0.05);
}

double OrvaneK77RData::calibrationGainForDbu (double dbu) noexcept
{
    // For 22 dBu: 1.15237 x 10^1.1 = 1.15237 x 12.589, which is about 14.5075, the default
    // calibration gain.
    return calibrationReference * std::pow (10.0, 0.05 * dbu);
}

void OrvaneK77RData::recomputeFactors() noexcept
{
    gainLinear = factorFromDecibels (gainDb);
    thresholdLinear = factorFromDecibels (thresholdDb);
    limitLevelLinear = factorFromDecibels (limitLevelDb);
}

OrvaneK77RData& OrvaneK77RData::operator= (const OrvaneK77RData& source) noexcept
{
    if (this == &source)
        return *this;

    mixAmount = source.mixAmount;
    hpfFrequency = source.hpfFrequency;

    limitMode = source.limitMode;
    compressMode = source.compressMode;
    meterMode = source.meterMode;

    gainDb = source.gainDb;
    ratioIndex = source.ratioIndex;
    thresholdDb = source.thresholdDb;
    compRecoveryIndex = source.compRecoveryIndex;
    limitLevelDb = source.limitLevelDb;
    limitRecoveryIndex = source.limitRecoveryIndex;
    recomputeFactors();

    // Loading a record that changes the bypass state crossfades over this slot's own ramp.
    bypassRamp.setTarget (source.bypassRamp.target);

    extSidechain = source.extSidechain;
    return *this;
}
