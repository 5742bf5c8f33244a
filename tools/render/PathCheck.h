#pragma once

#include <juce_core/juce_core.h>

/**
    What stands at a path the renderer reads or writes. Reading a folder, a named pipe or a device
    as if it were a file never ends (the framework's FLAC reader waits for an end that never comes,
    and a named pipe blocks until something writes to it), so the renderer refuses them by what
    they are, found without opening them.
*/
namespace PathCheck
{
/** What stands at the path when it is there but is no regular file ("a folder", "a named pipe",
    "a device", "a socket"), following symbolic links; empty for a regular file or nothing. */
juce::String notAFile (const juce::File& path);
} // namespace PathCheck
