#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Finds the plug-in's user manual on disk.

    The manual lives at one relative path ("Corvessa/Orvane K77R/Orvane K77R Manual.pdf") below a
    list of folders searched in order: the plug-in bundle's own resources (Contents/Resources next
    to the binary's folder), the user's XDG data folder, each of the system's XDG data folders, and
    last the framework's global applications folder. The first candidate that is an existing,
    non-executable regular file is the manual; a folder, an executable or a missing file is passed
    over. */
namespace ManualLocator
{
    /** Reads an environment variable; an unset variable gives an empty text. */
    using EnvironmentReader = std::function<juce::String (const char* name)>;

    /** The manual's path relative to each searched folder. */
    juce::String relativePath();

    /** The folders searched, in order, for a plug-in binary at moduleFile, with the given
        environment and home folder. */
    juce::Array<juce::File> searchFolders (const juce::File& moduleFile, const EnvironmentReader& environment,
                                           const juce::File& homeFolder);

    /** The folders searched for this plug-in binary in the running process's environment. */
    juce::Array<juce::File> searchFolders();

    /** The first usable manual below the folders, or an invalid file when there is none. */
    juce::File findManual (const juce::Array<juce::File>& folders);

    /** True for an existing regular file (or a link to one) without any execute permission: the
        only kind of file the editor ever hands to the desktop. */
    bool isOpenableDocument (const juce::File& file);

    /** The binary this code was loaded from (the plug-in's shared object, or the program). */
    juce::File moduleFile();
}
