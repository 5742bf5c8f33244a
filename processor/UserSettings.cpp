/*
 * Keeps the user's defaults in a framework properties store set up by makeOptions. The read
 * methods open the user settings file on first need, return the default when no file can be had,
 * and replace values outside the setting ranges by the default. The store methods set a value and
 * ask the store to save. On Linux and BSD the folder follows XDG_CONFIG_HOME.
 */
#include "UserSettings.h"

#include "OrvaneK77RIdentity.h"

#include <cstdlib>

UserSettings::UserSettings()
{
    // The options must be set before the first getUserSettings call, which opens the file with
    // them.
    properties.setStorageParameters (makeOptions());
}

juce::PropertiesFile::Options UserSettings::makeOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = OrvaneK77RIdentity::pluginName;
    options.filenameSuffix = "settings";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    // Delay for background saving; the store methods call saveIfNeeded and so write without
    // waiting.
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;

#if JUCE_LINUX || JUCE_BSD
    // The framework places the file in ~/<folderName>; an absolute folder name is taken as it is.
    const auto* configHome = std::getenv ("XDG_CONFIG_HOME");

    // An empty or relative XDG_CONFIG_HOME is ignored; with /tmp/cfg the folder becomes /tmp/cfg
    // followed by the vendor name.
    if (configHome != nullptr && juce::File::isAbsolutePath (configHome))
        options.folderName = juce::File (configHome).getChildFile (OrvaneK77RIdentity::vendor).getFullPathName();
    else
        options.folderName = juce::String (".config/") + OrvaneK77RIdentity::vendor;
#else
    options.folderName = OrvaneK77RIdentity::vendor;
#endif

    return options;
}

juce::File UserSettings::getFile() const
{
    return properties.getStorageParameters().getDefaultFile();
}

double UserSettings::readCalibration()
{
    auto* file = properties.getUserSettings();

    if (file == nullptr)
        return defaultCalibration;

    // A value that is not a number reads as 0, which is out of range and so becomes 22; 30 also
    // becomes 22.
    const auto value = file->getDoubleValue ("Calibration", defaultCalibration);
    return SettingRanges::isCalibration (value) ? value : defaultCalibration;
}

int UserSettings::readOversampling()
{
    auto* file = properties.getUserSettings();

    if (file == nullptr)
        return defaultOversampling;

    const auto value = file->getIntValue ("Oversampling", defaultOversampling);
    // Text such as "abc" reads as 0 and 32 is above 16, so both become 1.
    return SettingRanges::isOversampling (value) ? value : defaultOversampling;
}

void UserSettings::storeCalibration (double dbu)
{
    if (auto* file = properties.getUserSettings())
    {
        // The value is stored unrounded and unchecked; readCalibration rejects it later when out
        // of range.
        file->setValue ("Calibration", dbu);
        properties.saveIfNeeded();
    }
}

void UserSettings::storeOversampling (int factor)
{
    if (auto* file = properties.getUserSettings())
    {
        file->setValue ("Oversampling", factor);
        properties.saveIfNeeded();
    }
}
