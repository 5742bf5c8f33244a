#include "RenderCommand.h"

#include "InputFile.h"
#include "ParameterTextCheck.h"
#include "PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <optional>

namespace
{
void usage (std::ostream& out)
{
    out << "usage: orvane-render [input.wav|input.flac] [options]\n"
           "  -o, --output FILE        output file (default: <input>-k77r.wav or demo-k77r.wav): .wav is written as\n"
           "                           32-bit float (levels above full scale kept), .flac as 24-bit integers\n"
           "                           (levels above full scale clipped; the summary counts them)\n"
           "  -s, --sidechain FILE     external side-chain input (keys the detectors; switches Ext SideChain on)\n"
           "  -p, --program NAME|N     factory program by name or number (0 to 12)\n"
           "      --set NAME=VALUE     a parameter by name and value, e.g. --set Threshold=-10dBu --set Ratio=6:1\n"
           "                           (repeatable; applied after the program; --list shows what each accepts)\n"
           "  -c, --calibration DBU    level in dBu that 0 dBFS stands for, 16 to 24 (default: the user's default, else 22)\n"
           "  -x, --oversampling N     oversampling factor 1, 2, 4, 8 or 16 (default: the user's default, else 1)\n"
           "  -b, --block N            host block size (default 512)\n"
           "      --seconds S          length of the demonstration signal (default 8)\n"
           "      --rate HZ            sample rate of the demonstration signal (default 48000)\n"
           "      --list               list the programs and parameters, then exit\n"
           "  -h, --help               this text\n";
}

double toDecibels (double gain)
{
    return juce::Decibels::gainToDecibels (gain, -200.0);
}

juce::String levelText (double gain)
{
    return gain > 0.0 ? juce::String (toDecibels (gain), 2) + " dBFS" : juce::String ("-inf dBFS");
}

/** Peak and RMS of a whole signal, over all its channels. */
struct Levels
{
    double peak = 0.0;
    double rms = 0.0;
};

Levels levelsOf (const juce::AudioBuffer<float>& buffer)
{
    const auto length = buffer.getNumSamples();
    double meanSquare = 0.0;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        meanSquare += juce::square ((double) buffer.getRMSLevel (c, 0, length));

    return { buffer.getMagnitude (0, length), std::sqrt (meanSquare / (double) buffer.getNumChannels()) };
}

/** The number of samples, over all channels, beyond full scale. */
juce::int64 samplesAboveFullScale (const juce::AudioBuffer<float>& buffer)
{
    juce::int64 count = 0;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const auto* samples = buffer.getReadPointer (c);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            count += std::abs (samples[i]) > 1.0f ? 1 : 0;
    }

    return count;
}

/** The demonstration signal: a drum-like loop (kick, snare noise, hat) over a sustained bass
        and chord, quiet for the first quarter and loud after, so that the compressor has work. */
juce::AudioBuffer<float> demonstrationSignal (double rate, double seconds)
{
    const auto length = (int) (rate * seconds);
    juce::AudioBuffer<float> buffer (2, length);
    juce::Random random (77);
    const auto beat = rate * 60.0 / 120.0;

    for (int i = 0; i < length; ++i)
    {
        const auto t = (double) i / rate;
        const auto inBeat = std::fmod ((double) i, beat) / rate;
        const auto beatIndex = (int) ((double) i / beat);
        const auto loud = t > seconds * 0.25 ? 1.0 : 0.25;

        const auto kick = std::exp (-inBeat * 18.0) * std::sin (juce::MathConstants<double>::twoPi * (50.0 + 90.0 * std::exp (-inBeat * 40.0)) * inBeat);
        const auto snare = (beatIndex % 2 == 1) ? std::exp (-inBeat * 25.0) * (random.nextDouble() * 2.0 - 1.0) * 0.6 : 0.0;
        const auto hat = std::exp (-std::fmod (inBeat, 0.25) * 80.0) * (random.nextDouble() * 2.0 - 1.0) * 0.12;
        const auto bass = 0.25 * std::sin (juce::MathConstants<double>::twoPi * 55.0 * t);
        const auto chord = 0.08 * (std::sin (juce::MathConstants<double>::twoPi * 220.0 * t) + std::sin (juce::MathConstants<double>::twoPi * 277.18 * t) + std::sin (juce::MathConstants<double>::twoPi * 329.63 * t));

        const auto mono = 0.45 * loud * (0.8 * kick + snare + bass + chord);
        buffer.setSample (0, i, (float) (mono + 0.45 * loud * hat));
        buffer.setSample (1, i, (float) (mono - 0.45 * loud * hat));
    }

    return buffer;
}

SlotParameter* findParameter (OrvaneK77RAudioProcessor& processor, const juce::String& name)
{
    for (int i = 0; i < ParameterIndex::count; ++i)
    {
        auto* parameter = processor.getSlotParameter (i);

        if (parameter->getName (100).removeCharacters (" ").equalsIgnoreCase (name.removeCharacters (" "))
            || processor.getParameterShortName (i).equalsIgnoreCase (name))
            return parameter;
    }

    return nullptr;
}

/** Writes a rendered signal through a temporary file that replaces the target only once it is
    complete, so that a failure leaves no file (and an existing one untouched). Returns an error, or
    nothing. */
juce::String writeFile (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& signal, double rate, int bits)
{
    const auto cannotWrite = "cannot write " + file.getFullPathName();
    juce::TemporaryFile temporary (file);
    auto stream = temporary.getFile().createOutputStream();

    if (stream == nullptr)
        return cannotWrite;

    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), rate, (unsigned int) signal.getNumChannels(), bits, {}, 0));

    if (writer == nullptr)
        return cannotWrite;

    stream.release();
    const auto written = writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples());
    writer.reset(); // completes the file

    if (! written || ! temporary.overwriteTargetFileWithTemporary())
        return cannotWrite;

    return {};
}

/** A failure: one line on the error stream (line breaks in names or values become spaces), and
    the exit status. */
int fail (std::ostream& err, const juce::String& message)
{
    err << "orvane-render: " << message.replaceCharacters ("\r\n", "  ") << "\n";
    return 1;
}
} // namespace

namespace RenderCommand
{
int run (const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    juce::File inputFile, outputFile, sideChainFile;
    juce::String program;
    juce::StringArray settings;
    std::optional<double> calibration;
    std::optional<int> oversampling;
    int blockSize = 512;
    double seconds = 8.0, demoRate = 48000.0;
    bool list = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto next = [&]() -> juce::String
        { return i + 1 < args.size() ? args[++i] : juce::String(); };

        if (arg == "-h" || arg == "--help")
        {
            usage (out);
            return 0;
        }
        else if (arg == "-o" || arg == "--output")
            outputFile = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (arg == "-s" || arg == "--sidechain")
            sideChainFile = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (arg == "-p" || arg == "--program")
            program = next();
        else if (arg == "--set")
            settings.add (next());
        else if (arg == "-c" || arg == "--calibration")
            calibration = next().getDoubleValue();
        else if (arg == "-x" || arg == "--oversampling")
            oversampling = next().getIntValue();
        else if (arg == "-b" || arg == "--block")
            blockSize = next().getIntValue();
        else if (arg == "--seconds")
            seconds = next().getDoubleValue();
        else if (arg == "--rate")
            demoRate = next().getDoubleValue();
        else if (arg == "--list")
            list = true;
        else if (arg.startsWith ("-"))
        {
            usage (out);
            return fail (err, "unknown option " + arg);
        }
        else
            inputFile = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
    }

    auto processor = OrvaneK77RAudioProcessor::create (juce::AudioProcessor::wrapperType_Standalone);

    if (list)
    {
        out << "programs:\n";

        for (int i = 0; i < processor->getNumPrograms(); ++i)
            out << "  " << i << "  " << processor->getProgramName (i) << "\n";

        out << "parameters (name: default; what --set takes):\n";

        for (int i = 0; i < ParameterIndex::count; ++i)
        {
            auto* p = processor->getSlotParameter (i);
            out << "  " << p->getName (100) << ": " << p->getText (p->getDefaultValue(), 100) << "; "
                << ParameterTextCheck::describe (*p) << "\n";
        }

        return 0;
    }

    if (blockSize < 1 || blockSize > 65536)
        return fail (err, "block size must be 1 to 65536");

    if (oversampling.has_value() && *oversampling != 1 && *oversampling != 2 && *oversampling != 4 && *oversampling != 8
        && *oversampling != 16)
        return fail (err, "oversampling must be 1, 2, 4, 8 or 16");

    if (calibration.has_value() && ! SettingRanges::isCalibration (*calibration))
        return fail (err, "calibration must be 16 to 24 dBu");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    if (outputFile == juce::File())
        outputFile = inputFile != juce::File() ? inputFile.getSiblingFile (inputFile.getFileNameWithoutExtension() + "-k77r.wav")
                                               : juce::File::getCurrentWorkingDirectory().getChildFile ("demo-k77r.wav");

    auto* format = formats.findFormatForFileExtension (outputFile.getFileExtension());

    if (format == nullptr)
        return fail (err, "no writer for " + outputFile.getFileName() + " (write .wav or .flac)");

    // WAV keeps the channel's output as it is, above full scale included; the other formats hold
    // integers.
    const auto floatingPoint = dynamic_cast<juce::WavAudioFormat*> (format) != nullptr;
    const auto bits = floatingPoint ? 32 : 24;

    double rate = demoRate;
    juce::AudioBuffer<float> inputSignal;

    if (inputFile != juce::File())
    {
        auto loaded = InputFile::read (formats, inputFile);

        if (loaded.error.isNotEmpty())
            return fail (err, loaded.error);

        rate = loaded.rate;
        inputSignal = std::move (loaded.samples);
    }
    else
    {
        if (! (demoRate >= 8000.0 && demoRate <= 768000.0) || ! (seconds > 0.0 && seconds <= 600.0))
            return fail (err, "demonstration signal: rate 8000 to 768000 Hz, 0 to 600 seconds");

        inputSignal = demonstrationSignal (rate, seconds);
    }

    const auto& input = inputSignal;
    const auto channels = input.getNumChannels();

    if (channels < 1 || channels > 2)
        return fail (err, "the channel is mono or stereo; the input has " + juce::String (channels) + " channels");

    std::optional<juce::AudioBuffer<float>> sideChain;

    if (sideChainFile != juce::File())
    {
        auto key = InputFile::read (formats, sideChainFile);

        if (key.error.isNotEmpty())
            return fail (err, key.error);

        if (key.rate != rate)
            return fail (err, "the side chain's sample rate differs from the input's");

        sideChain = std::move (key.samples);
    }

    // The host's part: bus layout, program, settings, preparation.
    if (! processor->setBusesLayout (OrvaneK77RAudioProcessor::layoutFor (channels, sideChain.has_value())))
        return fail (err, "layout not supported");

    if (program.isNotEmpty())
    {
        auto number = program.containsOnly ("0123456789") ? program.getIntValue() : -1;

        for (int i = 0; i < processor->getNumPrograms() && number < 0; ++i)
            if (processor->getProgramName (i).equalsIgnoreCase (program))
                number = i;

        if (! juce::isPositiveAndBelow (number, processor->getNumPrograms()))
            return fail (err, "no program " + program + " (see --list)");

        processor->setCurrentProgram (number);
    }

    if (sideChain.has_value())
        processor->setParameter (ParameterIndex::extSidechain, 1.0f);

    for (const auto& setting : settings)
    {
        auto* parameter = findParameter (*processor, setting.upToFirstOccurrenceOf ("=", false, false).trim());

        if (parameter == nullptr || ! setting.contains ("="))
            return fail (err, "no parameter in " + setting + " (see --list)");

        const auto checked = ParameterTextCheck::check (*parameter, setting.fromFirstOccurrenceOf ("=", false, false));

        if (! checked.accepted())
            return fail (err, "--set " + setting + ": " + checked.error);

        parameter->setValue (checked.value);
    }

    if (calibration.has_value())
        processor->setActiveCalibrationGain (OrvaneK77RData::calibrationGainForDbu (*calibration));

    if (oversampling.has_value())
        processor->setOversamplingFactor (*oversampling);
    processor->prepareToPlay (rate, blockSize);

    // Render, compensating the latency so that the output lines up with the input.
    const auto latency = processor->getLatencySamples();
    const auto length = input.getNumSamples();
    const auto total = length + latency;
    const auto bufferChannels = channels * (sideChain.has_value() ? 2 : 1);
    juce::AudioBuffer<float> block (bufferChannels, blockSize);
    juce::AudioBuffer<float> output (channels, length);
    juce::MidiBuffer midi;
    double smallestGainRatio = 1.0;

    for (int position = 0; position < total; position += blockSize)
    {
        const auto n = std::min (blockSize, total - position);
        block.setSize (bufferChannels, n, false, false, true);
        block.clear();

        for (int c = 0; c < channels; ++c)
            if (position < length)
                block.copyFrom (c, 0, input, c, position, std::min (n, length - position));

        if (sideChain.has_value())
            for (int c = 0; c < channels; ++c)
                if (position < sideChain->getNumSamples())
                    block.copyFrom (channels + c, 0, *sideChain, std::min (c, sideChain->getNumChannels() - 1), position, std::min (n, sideChain->getNumSamples() - position));

        processor->processBlock (block, midi);

        // The processor publishes the Control meter's value after every block, whatever the
        // meter mode.
        smallestGainRatio = std::min (smallestGainRatio, processor->getGainReductionRatio());

        // Output sample k is block sample (k + latency - position).
        const auto first = std::max (0, latency - position);
        const auto destination = position + first - latency;
        const auto count = std::min (n - first, length - destination);

        if (count > 0)
            for (int c = 0; c < channels; ++c)
                output.copyFrom (c, destination, block, c, first, count);
    }

    if (const auto error = writeFile (*format, outputFile, output, rate, bits); error.isNotEmpty())
        return fail (err, error);

    const auto in = levelsOf (input), outLevels = levelsOf (output);
    const auto aboveFullScale = samplesAboveFullScale (output);
    const auto settingsNow = processor->getActiveSettings();
    out << "Orvane K77R render\n"
        << "  input          " << (inputFile != juce::File() ? inputFile.getFullPathName() : juce::String ("demonstration signal"))
        << ", " << channels << " ch, " << rate << " Hz, " << juce::String ((double) length / rate, 2) << " s\n"
        << "  program        " << processor->getProgramName (processor->getCurrentProgram()) << "\n"
        << "  settings       ";

    for (int i = 0; i < ParameterIndex::count; ++i)
    {
        auto* p = processor->getSlotParameter (i);
        out << p->getName (100) << " " << p->getCurrentValueAsText() << (i + 1 < ParameterIndex::count ? ", " : "\n");
    }

    out << "  calibration    " << SavedState::calibrationDbuForGain (settingsNow.calibrationGain) << " dBu at 0 dBFS\n"
        << "  oversampling   " << processor->getOversamplingFactor() << "x, block " << blockSize << "\n"
        << "  side chain     " << (sideChain.has_value() ? sideChainFile.getFullPathName() : juce::String ("internal")) << "\n"
        << "  input          peak " << levelText (in.peak) << ", RMS " << levelText (in.rms) << "\n"
        << "  output         peak " << levelText (outLevels.peak) << ", RMS " << levelText (outLevels.rms) << "\n"
        << "  gain reduction largest " << juce::String (std::max (0.0, -toDecibels (smallestGainRatio)), 2)
        << " dB (the Control meter: the gain element's gain against rest, averaged over 0.4 s)\n"
        << "  latency        " << latency << " samples (compensated in the file)\n";

    const auto samples = (juce::int64) length * channels;

    if (floatingPoint)
        out << "  above 0 dBFS   " << aboveFullScale << " of " << samples << " samples, kept in the 32-bit float file\n";
    else if (aboveFullScale > 0)
        out << "  clipped        " << aboveFullScale << " of " << samples << " samples were above 0 dBFS and are held at full scale in the "
            << bits << "-bit file; to keep them, lower the Gain or write WAV (32-bit float)\n";
    else
        out << "  clipped        none (no sample above 0 dBFS)\n";

    out << "  written        " << outputFile.getFullPathName() << " (" << bits << "-bit " << (floatingPoint ? "float " : "")
        << format->getFormatName() << ")\n";

    return 0;
}
} // namespace RenderCommand
