#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/**
    The renderer's command line, every value checked as it is read: a number is taken whole or the
    option is refused with what it takes, an option without its value is refused, and so are a
    second input file and the demonstration signal's options beside an input file.
*/
struct RenderOptions
{
    juce::File input; ///< the input file, or none for the demonstration signal
    juce::File output; ///< the output file, or none for the default name
    juce::File sideChain; ///< the side-chain file, or none
    juce::String program; ///< a factory program's name or number, or empty
    juce::StringArray settings; ///< the --set texts, NAME=VALUE, in order
    std::optional<double> calibration; ///< dBu at 0 dBFS, 16 to 24
    std::optional<int> oversampling; ///< 1, 2, 4, 8 or 16
    int blockSize = 512; ///< 1 to 65536
    double seconds = 8.0; ///< the demonstration signal's length, above 0 and up to 600
    double rate = 48000.0; ///< the demonstration signal's sample rate, 8000 to 768000
    bool list = false; ///< --list
    bool help = false; ///< -h or --help
    bool unknownOption = false; ///< the error names an option there is none of (the usage follows)
    juce::String error; ///< the first fault, one line; empty when every argument was taken

    /** Reads the arguments (without the program's name); names are taken relative to the current
        folder. */
    static RenderOptions parse (const juce::StringArray& args);
};
