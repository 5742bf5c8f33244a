#pragma once

/**
    The ranges of the two settings that live outside the parameters: the calibration (the level in
    dBu that 0 dBFS stands for) and the oversampling factor. The user's defaults, the saved state,
    the processor and the renderer all check against these.
*/
namespace SettingRanges
{
/** Lowest calibration in dBu at 0 dBFS. */
constexpr double lowestCalibrationDbu = 16.0;

/** Highest calibration in dBu at 0 dBFS. */
constexpr double highestCalibrationDbu = 24.0;

/** Calibration of a new instance without a user default, in dBu at 0 dBFS. */
constexpr double defaultCalibrationDbu = 22.0;

/** Lowest oversampling factor (no oversampling). */
constexpr int lowestOversampling = 1;

/** Highest oversampling factor. */
constexpr int highestOversampling = 16;

/** Oversampling factor of a new instance without a user default. */
constexpr int defaultOversampling = 1;

/** Whether a calibration lies in the range (NaN does not). */
constexpr bool isCalibration (double dbu) noexcept { return dbu >= lowestCalibrationDbu && dbu <= highestCalibrationDbu; }

/** Whether a factor lies in the range. */
constexpr bool isOversampling (int factor) noexcept { return factor >= lowestOversampling && factor <= highestOversampling; }
} // namespace SettingRanges
