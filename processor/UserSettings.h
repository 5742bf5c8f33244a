#pragma once

#include "SettingRanges.h"

#include <juce_data_structures/juce_data_structures.h>

/**
    The user's defaults for new instances: the calibration ("Calibration", a whole number of dBu
    from 16 to 24, default 22) and the oversampling factor ("Oversampling", 1 to 16, default 1),
    in the framework's XML properties file "Orvane K77R.settings" of the vendor's folder.

    On Linux the file lies in $XDG_CONFIG_HOME/Corvessa, or ~/.config/Corvessa when that variable
    is not set (the framework would otherwise put a visible folder into the home directory).
    Missing, unreadable or out-of-range values read as the defaults. Use from one thread at a time
    (construction, then the message thread).
*/
class UserSettings
{
public:
    /** Default calibration in dBu at 0 dBFS. */
    static constexpr double defaultCalibration = SettingRanges::defaultCalibrationDbu;

    /** Default oversampling factor. */
    static constexpr int defaultOversampling = SettingRanges::defaultOversampling;

    /** Opens the store (the file is read when a value is first needed). */
    UserSettings();

    /** The options of the store: application name, suffix, folder, XML storage. */
    static juce::PropertiesFile::Options makeOptions();

    /** The settings file. */
    juce::File getFile() const;

    /** The stored calibration in dBu: 16 ... 24, else 22. */
    double readCalibration();

    /** The stored oversampling factor: 1 ... 16, else 1. */
    int readOversampling();

    /** Stores a calibration in whole dBu and writes the file at once. */
    void storeCalibration (double dbu);

    /** Stores an oversampling factor and writes the file at once. */
    void storeOversampling (int factor);

private:
    juce::ApplicationProperties properties;

    JUCE_DECLARE_NON_COPYABLE (UserSettings)
};
