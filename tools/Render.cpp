// orvane-render: runs audio through the channel offline, exactly as a host would, block by block.
//
//   orvane-render [input.wav|.flac|.aiff] [options]
//
// Without an input file it renders a built-in demonstration signal; --help lists the options.

#include "render/RenderCommand.h"

#include <iostream>

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    return RenderCommand::run (args, std::cout, std::cerr);
}
