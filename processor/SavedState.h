#pragma once

#include "SettingRanges.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

/**
    The processor's saved state: one XML element "TQRK77RSETTINGS" in the framework's binary XML
    wrapper ("VC2!", the little-endian length of the text, the text on one line, a zero byte).

    Numbers are written as the shortest text of up to 20 significant digits without trailing
    zeros (1, 22, 0.10000000149011611938), the form hosts have stored since the first version.
    Reading is lenient and happens here only: a missing attribute takes the parameter's default,
    a text that is not a number reads as 0.
*/
namespace SavedState
{
/** Root element of the state. */
constexpr const char* tagName = "TQRK77RSETTINGS";

/** Number of parameter values in a state. */
constexpr int numParameters = 13;

/** Everything a state carries. */
struct Values
{
    std::array<float, numParameters> parameters {}; ///< normalised values in index order
    double calibrationDbu = SettingRanges::defaultCalibrationDbu; ///< level in dBu at 0 dBFS, 16 ... 24
    int oversampling = SettingRanges::defaultOversampling; ///< oversampling factor, 1 ... 16
};

/** The state keys of the parameters; empty outside 0 ... 12. */
const char* parameterKey (int index) noexcept;

/** Writes a number as the state writes it: up to 20 significant digits, no trailing zeros. */
juce::String formatNumber (double value);

/** The calibration of a gain in whole dBu, as the state stores it (-100 for a gain of 0). */
double calibrationDbuForGain (double calibrationGain) noexcept;

/** The binary state block: version text, parameter values, calibration gain and factor. */
juce::MemoryBlock write (const juce::String& version, const std::array<float, numParameters>& parameters, double calibrationGain, int oversampling);

/** Reads a block. Returns nothing when the block is not a state of this plug-in (too short,
        another magic, a length of 0, text that is not XML or another root element). Missing
        parameters take the given defaults; a calibration outside 16 ... 24 reads as 22 and a
        factor outside 1 ... 16 as 1. */
std::optional<Values> read (const void* data, int sizeInBytes, const std::array<float, numParameters>& defaults);
} // namespace SavedState
