#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

/**
    orvane-render: runs audio through the channel offline, exactly as a host would, block by block,
    and writes the result with a summary.

    WAV output is 32-bit float, so every sample the channel produced is in the file, above full
    scale included; FLAC and AIFF hold 24-bit integers, and the summary measures the samples the
    file holds and counts those it had to hold at full scale (OutputFile). The summary prints the
    values the render applied. Every failure writes one line to the error stream, writes no file
    (and leaves an existing one untouched) and returns non-zero.
*/
namespace RenderCommand
{
/** Runs the command with its arguments (without the program name); the summary goes to out,
    failures to err. Returns the process's exit status. */
int run (const juce::StringArray& args, std::ostream& out, std::ostream& err);
} // namespace RenderCommand
