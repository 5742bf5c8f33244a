/*
 * Walks the arguments once, stopping at the first fault, and fills a RenderOptions. Each option
 * that takes a value consumes the next argument through next, and refuse turns what the option
 * takes and the text given into the error line. A lone non-option argument is the input; the
 * demonstration options are checked against it only after the loop, so their order does not
 * matter.
 */
#include "RenderOptions.h"

#include "NumberText.h"
#include "SettingRanges.h"

RenderOptions RenderOptions::parse (const juce::StringArray& args)
{
    RenderOptions options;
    // getChildFile resolves relative names against this folder and leaves absolute paths as they
    // are.
    const auto here = juce::File::getCurrentWorkingDirectory();
    juce::String inputName, demonstrationOption;

    for (int i = 0; i < args.size() && options.error.isEmpty(); ++i)
    {
        const auto& option = args[i];
        juce::String text;

        // The value after the option (empty when there is none), and the fault of a value the
        // option does not take.
        const auto next = [&]
        {
            // Advancing i here keeps the value from being read as an argument of its own; an
            // option at the end gets an empty value and is refused.
            text = i + 1 < args.size() ? args[++i] : juce::String();
            return text;
        };
        const auto refuse = [&] (const juce::String& takes)
        { options.error = option + " takes " + takes + (text.isNotEmpty() ? ", not " + text : juce::String()); };

        // Help and list are only flagged; parsing goes on, so a later fault still becomes the
        // error.
        if (option == "-h" || option == "--help")
            options.help = true;
        else if (option == "--list")
            options.list = true;
        else if (option == "-o" || option == "--output")
        {
            if (next().isNotEmpty())
                options.output = here.getChildFile (text);
            else
                refuse ("an output file");
        }
        else if (option == "-s" || option == "--sidechain")
        {
            if (next().isNotEmpty())
                options.sideChain = here.getChildFile (text);
            else
                refuse ("a side-chain file");
        }
        else if (option == "-p" || option == "--program")
        {
            if (next().isNotEmpty())
                options.program = text;
            else
                refuse ("a program's name or number (see --list)");
        }
        else if (option == "--set")
        {
            if (next().isNotEmpty())
                options.settings.add (text);
            else
                refuse ("NAME=VALUE (see --list)");
        }
        else if (option == "-c" || option == "--calibration")
        {
            if (const auto dbu = NumberText::decimal (next()); dbu.has_value() && SettingRanges::isCalibration (*dbu))
                options.calibration = dbu;
            else
                refuse ("the calibration, a number of dBu from 16 to 24 (such as 18 or 18.5)");
        }
        else if (option == "-x" || option == "--oversampling")
        {
            // The power-of-two test refuses values such as 3 that lie inside the range.
            if (const auto factor = NumberText::whole (next()); factor.has_value() && juce::isPowerOfTwo (*factor) && SettingRanges::isOversampling (*factor))
                options.oversampling = factor;
            else
                refuse ("the oversampling factor 1, 2, 4, 8 or 16");
        }
        else if (option == "-b" || option == "--block")
        {
            if (const auto samples = NumberText::whole (next()); samples.has_value() && *samples >= 1 && *samples <= 65536)
                options.blockSize = *samples;
            else
                refuse ("the host block size, a whole number from 1 to 65536");
        }
        else if (option == "--seconds")
        {
            // Recorded whatever the value, so that the clash with an input file can be reported
            // after the loop.
            demonstrationOption = option;

            if (const auto seconds = NumberText::decimal (next()); seconds.has_value() && *seconds > 0.0 && *seconds <= 600.0)
                options.seconds = *seconds;
            else
                refuse ("the demonstration signal's length, a number of seconds above 0 and up to 600");
        }
        else if (option == "--rate")
        {
            demonstrationOption = option;

            if (const auto rate = NumberText::whole (next()); rate.has_value() && *rate >= 8000 && *rate <= 768000)
                options.rate = *rate;
            else
                refuse ("the demonstration signal's sample rate, a whole number of Hz from 8000 to 768000");
        }
        else if (option.startsWith ("-"))
        {
            options.error = "unknown option " + option;
            options.unknownOption = true;
        }
        else if (inputName.isNotEmpty())
            options.error = "one input file at a time: " + inputName + " and " + option;
        else
        {
            inputName = option;
            options.input = here.getChildFile (option);
        }
    }

    // Example: "song.wav --rate 44100" is refused, as the file's own rate and length would replace
    // the demonstration signal's.
    if (options.error.isEmpty() && inputName.isNotEmpty() && demonstrationOption.isNotEmpty())
        options.error = demonstrationOption + " shapes the demonstration signal, which the input file " + inputName + " replaces";

    return options;
}
