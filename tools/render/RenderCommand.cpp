/*
 * Runs the offline renderer from arguments to summary. It parses the command line, builds the
 * processor as a standalone host, checks the output path, then loads the input or synthesises the
 * demonstration signal and checks any side-chain key against it. Next it sets the bus layout,
 * program, external side chain, --set values, calibration and oversampling, in that order, and
 * prepares the processor. It then feeds the processor block by block and shifts the result by the
 * reported latency, so output sample k lines up with input sample k. Finally it writes the file
 * and prints the levels, clipping, gain reduction and latency. Each failure returns through fail;
 * every failure path returns before output.write is reached.
 */
#include "RenderCommand.h"

#include "InputFile.h"
#include "NumberText.h"
#include "OutputFile.h"
#include "ParameterTextCheck.h"
#include "PluginProcessor.h"
#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <optional>

namespace
{
// Printed for --help and ahead of an unknown-option error; the defaults and ranges it states must
// agree with RenderOptions and its parse.
void usage (std::ostream& out)
{
    out << "usage: orvane-render [input.wav|.flac|.aiff] [options]\n"
           "  -o, --output FILE        output file (default: <input>-k77r.wav or demo-k77r.wav): .wav is written as\n"
           "                           32-bit float (levels above full scale kept), .flac, .aif or .aiff as 24-bit\n"
           "                           integers (levels above full scale clipped; the summary counts them); a\n"
           "                           symbolic link is written through to its file\n"
           "  -s, --sidechain FILE     external side-chain input (keys the detectors; switches Ext SideChain on);\n"
           "                           mono, or as many channels as the input\n"
           "  -p, --program NAME|N     factory program by name or number (0 to 12)\n"
           "      --set NAME=VALUE     a parameter by name and value, e.g. --set Threshold=-10dBu --set Ratio=6:1\n"
           "                           (repeatable; applied after the program; --list shows what each accepts)\n"
           "  -c, --calibration DBU    level in dBu that 0 dBFS stands for, 16 to 24 (default: the user's default, else 22)\n"
           "  -x, --oversampling N     oversampling factor 1, 2, 4, 8 or 16 (default: the user's default, else 1)\n"
           "  -b, --block N            host block size, 1 to 65536 (default 512)\n"
           "      --seconds S          length of the demonstration signal, up to 600 (default 8; without an input file)\n"
           "      --rate HZ            sample rate of the demonstration signal, 8000 to 768000 (default 48000;\n"
           "                           without an input file)\n"
           "      --list               list the programs and parameters, then exit\n"
           "  -h, --help               this text\n";
}

double toDecibels (double gain)
{
    // A zero gain maps to the -200 dB floor rather than minus infinity, so the gain-reduction
    // figure stays finite.
    return juce::Decibels::gainToDecibels (gain, -200.0);
}

juce::String levelText (double gain)
{
    // Written as a negated comparison so that zero, negative and NaN levels all print as -inf.
    if (! (gain > 0.0))
        return "-inf dBFS";

    // Rounded before it is printed, so that a level a hair below full scale reads 0.00, not -0.00.
    const auto hundredths = std::round (toDecibels (gain) * 100.0);
    return juce::String (hundredths == 0.0 ? 0.0 : hundredths / 100.0, 2) + " dBFS";
}

/** Peak and RMS of a whole signal, over all its channels. */
struct Levels
{
    double peak = 0.0;
    double rms = 0.0;
};

Levels levelsOf (const juce::AudioBuffer<float>& buffer)
{
    // The caller must pass at least one channel, or the division below is by zero; run refuses
    // inputs without one before any level is taken.
    const auto length = buffer.getNumSamples();
    double meanSquare = 0.0;

    // Averaging per-channel mean squares gives the RMS over all samples, since every channel has
    // the same length; e.g. channel RMS 0.5 and 0 give sqrt((0.25 + 0) / 2) ≈ 0.354.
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
    // Truncated to whole samples: 8 s at 48000 Hz gives 384000 samples.
    const auto length = (int) (rate * seconds);
    juce::AudioBuffer<float> buffer (2, length);
    // A fixed seed makes the noise, and so the whole demonstration render, the same on every run.
    juce::Random random (77);
    // One beat at 120 beats per minute, in samples: 24000 at 48000 Hz.
    const auto beat = rate * 60.0 / 120.0;

    for (int i = 0; i < length; ++i)
    {
        const auto t = (double) i / rate;
        // Seconds since the current beat began; the kick, snare and hat envelopes all decay from
        // there.
        const auto inBeat = std::fmod ((double) i, beat) / rate;
        const auto beatIndex = (int) ((double) i / beat);
        // The first quarter plays at a quarter of the amplitude (about -12 dB): with 8 s, the
        // first 2 s are quiet.
        const auto loud = t > seconds * 0.25 ? 1.0 : 0.25;

        const auto kick = std::exp (-inBeat * 18.0) * std::sin (juce::MathConstants<double>::twoPi * (50.0 + 90.0 * std::exp (-inBeat * 40.0)) * inBeat);
        // Only odd beats carry the snare, i.e. the second and fourth of each four.
        const auto snare = (beatIndex % 2 == 1) ? std::exp (-inBeat * 25.0) * (random.nextDouble() * 2.0 - 1.0) * 0.6 : 0.0;
        // The hat's decay restarts every 0.25 s, twice per beat at this tempo.
        const auto hat = std::exp (-std::fmod (inBeat, 0.25) * 80.0) * (random.nextDouble() * 2.0 - 1.0) * 0.12;
        const auto bass = 0.25 * std::sin (juce::MathConstants<double>::twoPi * 55.0 * t);
        const auto chord = 0.08 * (std::sin (juce::MathConstants<double>::twoPi * 220.0 * t) + std::sin (juce::MathConstants<double>::twoPi * 277.18 * t) + std::sin (juce::MathConstants<double>::twoPi * 329.63 * t));

        const auto mono = 0.45 * loud * (0.8 * kick + snare + bass + chord);
        // The hat is added to the left channel and subtracted from the right, so it is the only
        // difference between the two.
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

        // The full name is matched without spaces and in any case ("extsidechain" finds "Ext
        // SideChain"); the short name only in any case. The first parameter in index order that
        // matches wins.
        if (parameter->getName (100).removeCharacters (" ").equalsIgnoreCase (name.removeCharacters (" "))
            || processor.getParameterShortName (i).equalsIgnoreCase (name))
            return parameter;
    }

    return nullptr;
}

/** A parameter's value as the channel applies it: the continuous ones unrounded (their texts
    round to whole units), the others by their own text. */
juce::String appliedText (SlotParameter& parameter, const OrvaneK77RData& settings)
{
    // Mix, HPF and Gain are printed from the processor's active settings rather than from the
    // parameter's text, so the summary shows the unrounded value the channel uses.
    switch (parameter.getParameterIndex())
    {
        case ParameterIndex::mix:
            return NumberText::applied (settings.mixAmount * 100.0) + "%";
        case ParameterIndex::hpf:
            return NumberText::applied (settings.hpfFrequency) + "Hz";
        case ParameterIndex::gain:
            return NumberText::applied (settings.gainDb) + "dB";
        default:
            return parameter.getCurrentValueAsText();
    }
}

/** A failure: one line on the error stream (line breaks in names or values become spaces), and
    the exit status. */
int fail (std::ostream& err, const juce::String& message)
{
    // Each carriage return or line feed becomes one space, so the message stays on one line.
    err << "orvane-render: " << message.replaceCharacters ("\r\n", "  ") << "\n";
    return 1;
}
} // namespace

namespace RenderCommand
{
int run (const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    const auto options = RenderOptions::parse (args);

    // Help wins only over a valid command line; with a fault beside --help, the fault is reported.
    if (options.error.isEmpty() && options.help)
    {
        usage (out);
        return 0;
    }

    if (options.error.isNotEmpty())
    {
        // The usage goes to out and the error line to err, so err still holds exactly one line.
        if (options.unknownOption)
            usage (out);

        return fail (err, options.error);
    }

    // Created before --list is handled, since the listing reads its programs and parameters.
    auto processor = OrvaneK77RAudioProcessor::create (juce::AudioProcessor::wrapperType_Standalone);

    if (options.list)
    {
        out << "programs:\n";

        for (int i = 0; i < processor->getNumPrograms(); ++i)
            out << "  " << i << "  " << processor->getProgramName (i) << "\n";

        out << "parameters (name: default; what --set takes):\n";

        for (int i = 0; i < ParameterIndex::count; ++i)
        {
            auto* p = processor->getSlotParameter (i);
            // The default comes from the parameter's own default value; nothing has been set yet.
            out << "  " << p->getName (100) << ": " << p->getText (p->getDefaultValue(), 100) << "; "
                << ParameterTextCheck::describe (*p) << "\n";
        }

        return 0;
    }

    const auto& inputFile = options.input;
    // An empty juce::File is how RenderOptions marks "no input".
    const auto hasInputFile = inputFile != juce::File();

    // The output's path and format are checked before anything is read or rendered.
    auto outputPath = options.output;

    // Example: input song.flac gives song-k77r.wav beside it; without an input, demo-k77r.wav in
    // the current folder.
    if (outputPath == juce::File())
        outputPath = hasInputFile ? inputFile.getSiblingFile (inputFile.getFileNameWithoutExtension() + "-k77r.wav")
                                  : juce::File::getCurrentWorkingDirectory().getChildFile ("demo-k77r.wav");

    // Prepared before anything is read, so a bad output path fails before a long input is loaded
    // or rendered.
    const auto output = OutputFile::prepare (outputPath);

    if (output.error.isNotEmpty())
        return fail (err, output.error);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    double rate = options.rate;
    juce::AudioBuffer<float> inputSignal;
    auto lengthFromFile = false;

    if (hasInputFile)
    {
        auto loaded = InputFile::read (formats, inputFile);

        if (loaded.error.isNotEmpty())
            return fail (err, loaded.error);

        // The file's rate replaces the --rate default; parse refuses --rate beside an input file.
        rate = loaded.rate;
        lengthFromFile = loaded.lengthFromFile;
        inputSignal = std::move (loaded.samples);
    }
    else
        inputSignal = demonstrationSignal (rate, options.seconds);

    const auto& input = inputSignal;
    const auto channels = input.getNumChannels();

    // Checked after loading, as only then is the channel count known; the demonstration signal
    // always has two.
    if (channels < 1 || channels > 2)
        return fail (err, "the channel is mono or stereo; the input has " + juce::String (channels) + " channels");

    std::optional<juce::AudioBuffer<float>> sideChain;
    const auto& sideChainFile = options.sideChain;

    if (sideChainFile != juce::File())
    {
        auto key = InputFile::read (formats, sideChainFile);

        if (key.error.isNotEmpty())
            return fail (err, key.error);

        // Compared exactly; a key at another rate is refused, not resampled.
        if (key.rate != rate)
            return fail (err, "the side chain's sample rate differs from the input's");

        // The side-chain input has the main input's channels; a mono key feeds them all. A key
        // with more channels than that is refused as such an input is, rather than used in part.
        if (key.samples.getNumChannels() > channels)
            return fail (err, "the side chain takes a key with no more channels than the input (" + juce::String (channels == 1 ? "mono" : "mono or stereo") + "); " + sideChainFile.getFullPathName() + " has " + juce::String (key.samples.getNumChannels()) + " channels");

        sideChain = std::move (key.samples);
    }

    // The host's part: bus layout, program, settings, preparation.
    if (! processor->setBusesLayout (OrvaneK77RAudioProcessor::layoutFor (channels, sideChain.has_value())))
        return fail (err, "layout not supported");

    const auto& program = options.program;

    if (program.isNotEmpty())
    {
        // A whole number is tried first and names only when it is not one. Example: "3" selects
        // program 3, "13" skips the name search and is refused by the range check below, and a
        // name selects the first program called that, in any case.
        auto number = NumberText::whole (program).value_or (-1);

        for (int i = 0; i < processor->getNumPrograms() && number < 0; ++i)
            if (processor->getProgramName (i).equalsIgnoreCase (program))
                number = i;

        if (! juce::isPositiveAndBelow (number, processor->getNumPrograms()))
            return fail (err, "no program " + program + " (see --list)");

        processor->setCurrentProgram (number);
    }

    // Set before the --set values, so a --set of Ext SideChain can switch it off again; the
    // summary reports that case.
    if (sideChain.has_value())
        processor->setParameter (ParameterIndex::extSidechain, 1.0f);

    for (const auto& setting : options.settings)
    {
        // The name is the text before the first '='. Without one, the whole argument is taken as
        // the name, so the contains test below refuses "--set Ratio" even though it names a
        // parameter.
        auto* parameter = findParameter (*processor, setting.upToFirstOccurrenceOf ("=", false, false).trim());

        if (parameter == nullptr || ! setting.contains ("="))
            return fail (err, "no parameter in " + setting + " (see --list)");

        // Only the text after the first '=' is the value: "Name=a=b" checks "a=b".
        const auto checked = ParameterTextCheck::check (*parameter, setting.fromFirstOccurrenceOf ("=", false, false));

        if (! checked.accepted())
            return fail (err, "--set " + setting + ": " + checked.error);

        // The normalised value from the check is set directly, after the program, so settings
        // override the program's values.
        parameter->setValue (checked.value);
    }

    // Left unset, the processor keeps its own calibration and oversampling.
    if (options.calibration.has_value())
        processor->setActiveCalibrationGain (OrvaneK77RData::calibrationGainForDbu (*options.calibration));

    if (options.oversampling.has_value())
        processor->setOversamplingFactor (*options.oversampling);

    const auto blockSize = options.blockSize;
    // Prepared only after every setting, and the latency is read after this call.
    processor->prepareToPlay (rate, blockSize);

    // Render, compensating the latency so that the output lines up with the input.
    const auto latency = processor->getLatencySamples();
    const auto length = input.getNumSamples();
    // The latency's worth of extra samples flushes the tail. Example: 1000 samples, latency 64,
    // block 512 gives blocks at 0, 512 and 1024, the last of 40 samples.
    const auto total = length + latency;
    // Main input channels come first, the key's channels after them.
    const auto bufferChannels = channels * (sideChain.has_value() ? 2 : 1);
    juce::AudioBuffer<float> block (bufferChannels, blockSize);
    juce::AudioBuffer<float> rendered (channels, length);
    juce::MidiBuffer midi;
    double smallestGainRatio = 1.0;

    for (int position = 0; position < total; position += blockSize)
    {
        const auto n = std::min (blockSize, total - position);
        // Shrinking the last block keeps the allocation (avoidReallocating), and the clear below
        // zeroes what the previous block left.
        block.setSize (bufferChannels, n, false, false, true);
        block.clear();

        // Past the input's end nothing is copied, so the cleared block feeds silence through the
        // latency tail.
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
        // When the latency exceeds the block, first can exceed n, making count zero or negative,
        // and the block is skipped.
        const auto count = std::min (n - first, length - destination);

        if (count > 0)
            for (int c = 0; c < channels; ++c)
                rendered.copyFrom (c, destination, block, c, first, count);
    }

    // How far the render went beyond full scale is measured before a 24-bit file's clipping; the
    // rest of the summary measures the samples the file holds.
    const auto aboveFullScale = samplesAboveFullScale (rendered);
    const auto renderedPeak = rendered.getMagnitude (0, length);
    // After hold, rendered holds what the file will hold (24-bit files clipped), so the output
    // levels below measure those samples.
    output.hold (rendered);

    if (const auto error = output.write (rendered, rate); error.isNotEmpty())
        return fail (err, error);

    // The input's levels are measured on the signal as read or synthesised, before processing.
    const auto in = levelsOf (input), outLevels = levelsOf (rendered);
    const auto settingsNow = processor->getActiveSettings();
    out << "Orvane K77R render\n"
        << "  input          " << (hasInputFile ? inputFile.getFullPathName() : juce::String ("demonstration signal"))
        << ", " << channels << " ch, " << rate << " Hz, " << NumberText::seconds (length, rate)
        << (lengthFromFile ? " (read to the file's end: its header gives no length, as a streaming writer leaves it)" : "") << "\n"
        << "  program        " << processor->getProgramName (processor->getCurrentProgram()) << "\n"
        << "  settings       ";

    for (int i = 0; i < ParameterIndex::count; ++i)
    {
        auto* p = processor->getSlotParameter (i);
        out << p->getName (100) << " " << appliedText (*p, settingsNow) << (i + 1 < ParameterIndex::count ? ", " : "\n");
    }

    // The calibration is turned back from a gain relative to the reference into dBu.
    out << "  calibration    " << NumberText::applied (toDecibels (settingsNow.calibrationGain / OrvaneK77RData::calibrationReference)) << " dBu at 0 dBFS\n"
        << "  oversampling   " << processor->getOversamplingFactor() << "x, block " << blockSize << "\n"
        << "  side chain     ";

    if (! sideChain.has_value())
        out << "internal\n";
    else if (! settingsNow.extSidechain)
        out << "internal (Ext SideChain Off: " << sideChainFile.getFullPathName() << " is not used)\n";
    else
    {
        const auto keyLength = sideChain->getNumSamples();
        out << sideChainFile.getFullPathName() << (sideChain->getNumChannels() < channels ? " (mono, keying both channels)" : "");

        // A key shorter than the input leaves the rest keyed by silence, as the block loop copied
        // nothing there.
        if (keyLength < length)
            out << "; it ends at " << NumberText::seconds (keyLength, rate) << " (" << keyLength << " samples) of the input's " << NumberText::seconds (length, rate)
                << ", and silence keys the rest";

        out << "\n";
    }

    out << "  input          peak " << levelText (in.peak) << ", RMS " << levelText (in.rms) << "\n"
        << "  output         peak " << levelText (outLevels.peak) << ", RMS " << levelText (outLevels.rms)
        << (output.floatingPoint ? "" : " (the samples the file holds)") << "\n";

    // Widened before multiplying, so the count of a long stereo file does not overflow int.
    const auto samples = (juce::int64) length * channels;

    if (output.floatingPoint)
        out << "  above 0 dBFS   " << aboveFullScale << " of " << samples << " samples, kept in the 32-bit float file\n";
    else if (aboveFullScale > 0)
        out << "  clipped        " << aboveFullScale << " of " << samples << " samples were above 0 dBFS (up to "
            << levelText (renderedPeak) << ") and are held at full scale in the 24-bit file; to keep them, lower the Gain or write WAV (32-bit float)\n";
    else
        out << "  clipped        none (no sample above 0 dBFS)\n";

    // std::max also turns -0.00 into 0.00 when there was no reduction; e.g. a smallest ratio of
    // 0.5 prints 6.02 dB.
    out << "  gain reduction largest " << juce::String (std::max (0.0, -toDecibels (smallestGainRatio)), 2)
        << " dB (the Control meter: the gain element's gain against rest, averaged over 0.4 s)\n"
        << "  latency        " << latency << " samples (compensated in the file)\n"
        << "  written        " << output.target.getFullPathName() << " (" << output.describe() << ")";

    // The target differs from the path asked for when that path was a symbolic link; the file
    // written is the one it leads to.
    if (output.target != options.output && options.output != juce::File())
        out << " through the link " << options.output.getFullPathName();

    out << "\n";
    return 0;
}
} // namespace RenderCommand
