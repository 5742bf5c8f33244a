/*
 * Drives the renderer's command-line entry point, RenderCommand::run, on real audio files. It
 * checks what the command writes, what its summary on the output stream says and how it refuses
 * bad input. A fixture gives each test its own folder under the home folder, along with helpers:
 * generators and writers for test signals, hand-built WAV files (64-bit float, extensible headers,
 * streamed sizes), integer decoders for FLAC and 24-bit AIFF output, parsers for numbers in the
 * summary, and a snapshot of a folder's entries. Most tests call run in this process, but the
 * large table of cases goes through runWithDeadline, which forks, runs the command in the case's
 * folder and kills it after 30 s. Each refusal must show a non-zero status, one prefixed line on
 * the error stream, no summary and nothing written.
 */
#include "render/RenderCommand.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <FLAC/stream_decoder.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
/** What one run of the command gave. */
struct RunResult
{
    // The command's return value. The deadline runner uses -1 for a child that timed out, was
    // ended by a signal or could not be started.
    int status = 0;
    juce::String out, err;
};

/** A folder of its own for each test, removed afterwards. */
class RenderCommandTest : public testing::Test
{
protected:
    // Makes a fresh folder for each test. An ASSERT in SetUp skips the test body if the folder
    // cannot be made.
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    // Removes everything the test wrote, including the case folders and the results folder.
    void TearDown() override { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // Runs the command in this process and captures both streams as strings. Unlike
    // runWithDeadline, it cannot stop a run that never ends.
    static RunResult run (const juce::StringArray& args)
    {
        std::ostringstream out, err;
        RunResult result;
        result.status = RenderCommand::run (args, out, err);
        result.out = out.str();
        result.err = err.str();
        return result;
    }

    /** A sine at the given peak on each channel, each channel a quarter turn behind the one
        before. */
    static juce::AudioBuffer<float> tone (int channels, double seconds, float peak)
    {
        // The length is rate * seconds frames, so 0.5 s at 48000 Hz gives 24000.
        juce::AudioBuffer<float> tone (channels, (int) (rate * seconds));

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < tone.getNumSamples(); ++i)
                tone.setSample (c, i, peak * (float) std::sin (juce::MathConstants<double>::twoPi * 997.0 * i / rate + c * juce::MathConstants<double>::halfPi));

        return tone;
    }

    static juce::AudioBuffer<float> stereoTone (double seconds, float peak) { return tone (2, seconds, peak); }

    // Writes a signal in the format chosen by the target's extension, among the basic formats, at
    // the given bit depth.
    void write (const juce::File& target, const juce::AudioBuffer<float>& signal, int bits)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        auto* format = formats.findFormatForFileExtension (target.getFileExtension());
        ASSERT_NE (format, nullptr);
        auto stream = target.createOutputStream();
        ASSERT_NE (stream, nullptr);
        // The writer is created without metadata. On success it takes ownership of the stream, so
        // the stream is released only after the null check; if creation fails, the unique_ptr
        // still frees the stream.
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), rate, (unsigned int) signal.getNumChannels(), bits, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        // The writer is destroyed on return, which finishes the file before any test reads it.
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples()));
    }

    /** A file read back whole, and whether it holds floating-point samples. */
    struct ReadBack
    {
        juce::AudioBuffer<float> samples;
        bool floatingPoint = false;
        unsigned int bits = 0;
    };

    static ReadBack readBack (const juce::File& source)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (source));
        ReadBack result;

        // A missing or unreadable file gives an empty buffer with bits 0, which the callers' size
        // checks then catch.
        if (reader == nullptr)
            return result;

        // Reads every channel in one call, at the file's own length.
        result.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&result.samples, 0, (int) reader->lengthInSamples, 0, true, true);
        result.floatingPoint = reader->usesFloatingPointData;
        result.bits = reader->bitsPerSample;
        return result;
    }

    // Counts samples strictly above the level across all channels together, so a stereo frame over
    // the level on both channels counts twice. The summary's counts are compared against this
    // figure.
    static juce::int64 countAbove (const juce::AudioBuffer<float>& signal, float level)
    {
        juce::int64 count = 0;

        for (int c = 0; c < signal.getNumChannels(); ++c)
            for (int i = 0; i < signal.getNumSamples(); ++i)
                count += std::abs (signal.getSample (c, i)) > level ? 1 : 0;

        return count;
    }

    /** A FLAC file decoded as integers (the framework's reader shifts negative samples, which the
        sanitizer build stops on): its bit depth, length, largest magnitude and the number of
        samples at full scale. */
    struct FlacFacts
    {
        unsigned int bits = 0;
        juce::int64 length = 0, largest = 0, atFullScale = 0;
        std::vector<std::vector<double>> channels; ///< every sample, full scale at 1
    };

    static FlacFacts decodeFlac (const juce::File& source)
    {
        FlacFacts facts;
        auto* decoder = FLAC__stream_decoder_new();

        const auto write = [] (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[], void* data)
        {
            auto& f = *static_cast<FlacFacts*> (data);
            // Full scale is 2^(bits - 1), which is 8388608 for 24 bits. Samples are divided by it
            // so that 1.0 is full scale.
            const auto fullScale = (juce::int64) 1 << (frame->header.bits_per_sample - 1);
            f.bits = frame->header.bits_per_sample;
            // Length counts frames, one per sample position in the block, not per channel.
            f.length += frame->header.blocksize;
            f.channels.resize (frame->header.channels);

            for (unsigned int c = 0; c < frame->header.channels; ++c)
                for (unsigned int i = 0; i < frame->header.blocksize; ++i)
                {
                    const auto sample = (juce::int64) buffer[c][i];
                    f.largest = std::max (f.largest, std::abs (sample));
                    // A sample counts as at full scale when it sits on either integer limit: for
                    // 24 bits, 8388607 and above or -8388608 and below.
                    f.atFullScale += (sample >= fullScale - 1 || sample <= -fullScale) ? 1 : 0;
                    f.channels[c].push_back ((double) sample / (double) fullScale);
                }

            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        };
        // Decoder errors are ignored, so a damaged file just yields fewer samples, which the
        // tests' length checks then see.
        const auto error = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};

        // If the file cannot be opened, the facts stay at zero. No metadata callback is given.
        if (FLAC__stream_decoder_init_file (decoder, source.getFullPathName().toRawUTF8(), write, nullptr, error, &facts)
            == FLAC__STREAM_DECODER_INIT_STATUS_OK)
            FLAC__stream_decoder_process_until_end_of_stream (decoder);

        FLAC__stream_decoder_delete (decoder);
        return facts;
    }

    /** The number after a label in the summary ("above 0 dBFS   107 of ..."). */
    static juce::int64 summaryCount (const juce::String& summary, const juce::String& label)
    {
        // Takes the text after the label, skips the spaces and reads the leading integer, so
        // "above 0 dBFS   107 of 48000" gives 107. A missing label gives 0.
        return summary.fromFirstOccurrenceOf (label, false, false).trimStart().getLargeIntValue();
    }

    /** A 24-bit AIFF file decoded as integers: every sample, full scale at 1. */
    static std::vector<std::vector<double>> decodeAiff24 (const juce::File& source)
    {
        juce::MemoryBlock bytes;
        source.loadFileAsData (bytes);
        const auto* data = static_cast<const juce::uint8*> (bytes.getData());
        // Reads count bytes at an offset as one big-endian unsigned number, the byte order AIFF
        // fields use.
        const auto bigEndian = [&] (size_t at, int count)
        {
            juce::uint32 value = 0;

            for (int k = 0; k < count; ++k)
                value = (value << 8) | data[at + (size_t) k];

            return value;
        };

        // The chunks after "FORM", its size and "AIFF": "COMM" (size, channels, ...) and "SSND"
        // (size, offset, block size, samples).
        const auto find = [&] (const char* id)
        {
            // Chunks start after the 12-byte FORM header. Each chunk is skipped by its 8-byte id
            // and size plus the size, rounded up to an even length.
            size_t at = 12;

            while (at + 8 < bytes.getSize() && std::memcmp (data + at, id, 4) != 0)
                at += 8 + bigEndian (at + 4, 4) + (bigEndian (at + 4, 4) & 1);

            return at;
        };
        const auto comm = find ("COMM"), sound = find ("SSND");

        // The channel count is the first field of the COMM data, just after the chunk's 8-byte
        // header.
        const auto channels = (int) bigEndian (comm + 8, 2);
        // Sample data starts after the SSND header and its offset and block-size fields (16 bytes
        // in all), plus the offset.
        const auto first = sound + 16 + bigEndian (sound + 8, 4);
        // Frames are the SSND size, less its two 4-byte fields and the offset, divided by 3 bytes
        // times the channels. For example, 12000 stereo frames take 72000 bytes.
        const auto frames = (bigEndian (sound + 4, 4) - 8 - bigEndian (sound + 8, 4)) / (3 * (size_t) channels);
        std::vector<std::vector<double>> samples ((size_t) channels);

        for (size_t i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
            {
                const auto word = bigEndian (first + (i * (size_t) channels + (size_t) c) * 3, 3);
                // Sign-extends the 24-bit word. 0xFFFFFF xor 0x800000 is 0x7FFFFF, and subtracting
                // 0x800000 gives -1; 0x7FFFFF gives 8388607. Dividing by 8388608 puts full scale
                // at 1.
                samples[(size_t) c].push_back ((double) ((juce::int32) (word ^ 0x800000u) - 0x800000) / 8388608.0);
            }

        return samples;
    }

    /** Peak and RMS in dBFS as the summary measures them (the RMS over all channels). */
    static std::pair<double, double> levelsInDecibels (const std::vector<std::vector<double>>& channels)
    {
        double peak = 0.0, squares = 0.0;
        size_t count = 0;

        for (const auto& channel : channels)
            for (const auto sample : channel)
            {
                peak = std::max (peak, std::abs (sample));
                squares += sample * sample;
                ++count;
            }

        // A zero peak or RMS reads as -200 dB rather than minus infinity.
        return { juce::Decibels::gainToDecibels (peak, -200.0), juce::Decibels::gainToDecibels (std::sqrt (squares / (double) count), -200.0) };
    }

    /** The peak and RMS the summary's output line gives. */
    static std::pair<double, double> summaryOutputLevels (const juce::String& summary)
    {
        // Reads the number after "peak " and the number after "RMS " on the output line. An absent
        // line gives 0 for both.
        const auto line = summary.fromFirstOccurrenceOf ("  output         peak ", false, false).upToFirstOccurrenceOf ("\n", false, false);
        return { line.getDoubleValue(), line.fromFirstOccurrenceOf ("RMS ", false, false).getDoubleValue() };
    }

    /** A WAV file written byte by byte from floats: 32 or 64-bit floating point (format tag 3,
        plain or WAVE_FORMAT_EXTENSIBLE) or 16-bit integers (tag 1). */
    static void writeRawWav (const juce::File& target, const juce::AudioBuffer<float>& signal, int formatTag, int bits, bool extensible)
    {
        const auto channels = signal.getNumChannels();
        const auto bytesPerFrame = channels * bits / 8;
        juce::MemoryOutputStream format, data, file;
        // The fmt chunk holds the tag (0xfffe when extensible), channels, rate, bytes per second,
        // bytes per frame and bits, each written little-endian by MemoryOutputStream.
        format.writeShort ((short) (extensible ? 0xfffe : formatTag));
        format.writeShort ((short) channels);
        format.writeInt ((int) rate);
        format.writeInt ((int) rate * bytesPerFrame);
        format.writeShort ((short) bytesPerFrame);
        format.writeShort ((short) bits);

        if (extensible)
        {
            const juce::uint8 tail[14] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
            // The extension holds its size of 22, the valid bits and a channel mask (3 for stereo,
            // 4 otherwise), then the sub-format. The sub-format begins with the real format tag
            // and ends with the fixed tail bytes.
            format.writeShort (22);
            format.writeShort ((short) bits);
            format.writeInt (channels == 2 ? 3 : 4);
            format.writeShort ((short) formatTag);
            format.write (tail, sizeof (tail));
        }

        for (int i = 0; i < signal.getNumSamples(); ++i)
            for (int c = 0; c < channels; ++c)
            {
                const auto sample = signal.getSample (c, i);

                // 16-bit integers are scaled by 32767 and rounded, so a sample of 1.0 becomes
                // 32767.
                if (formatTag == 1)
                    data.writeShort ((short) juce::roundToInt (sample * 32767.0f));
                else if (bits == 64)
                    data.writeDouble (sample);
                else
                    data.writeFloat (sample);
            }

        file.write ("RIFF", 4);
        // The RIFF size counts "WAVE", the fmt chunk with its 8-byte header and the data chunk
        // with its header. For 12000 stereo 32-bit float frames, that is 4 + 8 + 16 + 8 + 96000 =
        // 96036.
        file.writeInt ((int) (4 + 8 + format.getDataSize() + 8 + data.getDataSize()));
        file.write ("WAVEfmt ", 8);
        file.writeInt ((int) format.getDataSize());
        file << format.getMemoryBlock();
        file.write ("data", 4);
        file.writeInt ((int) data.getDataSize());
        file << data.getMemoryBlock();
        ASSERT_TRUE (target.replaceWithData (file.getData(), file.getDataSize()));
    }

    /** A copy of a WAV file as a streaming writer leaves it: the RIFF and data sizes it could not
        go back to fill in. */
    static void writeStreamedCopy (const juce::File& source, const juce::File& target, juce::uint32 sizeLeft)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (source.loadFileAsData (bytes));
        auto* raw = static_cast<char*> (bytes.getData());
        const char dataId[] = "data";
        // Finds the offset of the first "data" bytes in the file, taken as the id of the data
        // chunk.
        const auto dataChunk = (size_t) (std::search (raw, raw + bytes.getSize(), dataId, dataId + 4) - raw);
        ASSERT_LT (dataChunk, bytes.getSize());

        // Overwrites the RIFF size at offset 4, and the data size just after "data", with
        // sizeLeft, least significant byte first.
        for (const auto at : { (size_t) 4, dataChunk + 4 })
            for (int k = 0; k < 4; ++k)
                raw[at + (size_t) k] = (char) ((sizeLeft >> (8 * k)) & 0xff);

        ASSERT_TRUE (target.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    /** Expects two files to hold the same samples. */
    static void expectSameSamples (const juce::File& written, const juce::File& reference)
    {
        const auto a = readBack (written), b = readBack (reference);
        ASSERT_EQ (a.samples.getNumChannels(), b.samples.getNumChannels());
        ASSERT_EQ (a.samples.getNumSamples(), b.samples.getNumSamples());
        // Two unreadable files would both read back empty and match, so requiring samples stops
        // that case from passing.
        ASSERT_GT (a.samples.getNumSamples(), 0);

        for (int c = 0; c < a.samples.getNumChannels(); ++c)
            for (int i = 0; i < a.samples.getNumSamples(); ++i)
                ASSERT_EQ (a.samples.getSample (c, i), b.samples.getSample (c, i)) << "channel " << c << ", sample " << i;
    }

    /** Everything in a folder, one line an entry: its name, kind, permissions and (for a file) a
        hash of its bytes, or (for a link) where it leads. Named pipes are never opened. */
    static std::string contentsOf (const juce::File& folder)
    {
        namespace fs = std::filesystem;
        const fs::path root = folder.getFullPathName().toStdString();
        std::map<std::string, std::string> entries;

        // symlink_status describes a link itself, so links are recorded rather than followed.
        for (const auto& entry : fs::recursive_directory_iterator (root))
        {
            const auto status = entry.symlink_status();
            auto what = std::to_string ((int) status.type()) + " " + std::to_string ((int) status.permissions());

            if (fs::is_symlink (status))
                what += " -> " + fs::read_symlink (entry.path()).string();
            else if (fs::is_regular_file (status))
            {
                std::ifstream in (entry.path(), std::ios::binary);
                // Hashes the whole file, read through a stream iterator, so any changed byte
                // changes the entry's line.
                what += " " + std::to_string (std::hash<std::string> {}({ std::istreambuf_iterator<char> (in), {} }));
            }

            // Entries are keyed by path relative to the folder in an ordered map. The result then
            // does not depend on iteration order, and two snapshots compare as plain strings.
            entries[fs::relative (entry.path(), root).string()] = what;
        }

        std::string contents;

        for (const auto& [name, what] : entries)
            contents += name + ": " + what + "\n";

        return contents;
    }

    /** Runs the command in a child process, in the given folder, within a deadline: a run that
        never ends (reading a named pipe, say) fails its case instead of stopping the tests. */
    static RunResult runWithDeadline (const juce::StringArray& args, const juce::File& workingFolder, const juce::File& resultsFolder)
    {
        // The child's streams come back through files in resultsFolder, because the child's memory
        // is its own. Old files are deleted first, so a child that dies before writing leaves no
        // stale text.
        const auto outFile = resultsFolder.getChildFile ("out.txt"), errFile = resultsFolder.getChildFile ("err.txt");
        outFile.deleteFile();
        errFile.deleteFile();
        const auto child = fork();

        // In the child, the working folder changes to the case's folder so that relative arguments
        // such as out.wav resolve there. Both streams are then saved, and the child leaves with
        // _exit, which skips atexit handlers and static destructors. A status of 101 marks a
        // failed chdir.
        if (child == 0)
        {
            std::ostringstream out, err;
            auto status = 101;

            if (chdir (workingFolder.getFullPathName().toRawUTF8()) == 0)
                status = RenderCommand::run (args, out, err);

            std::ofstream (outFile.getFullPathName().toStdString()) << out.str();
            std::ofstream (errFile.getFullPathName().toStdString()) << err.str();
            _exit (status);
        }

        RunResult result;

        if (child < 0)
        {
            result.status = -1;
            result.err = "could not start a child process";
            return result;
        }

        // Polls every 5 ms without blocking. After 30 s the child is killed and reaped, so no
        // zombie process is left.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        int status = 0;

        while (waitpid (child, &status, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                kill (child, SIGKILL);
                waitpid (child, &status, 0);
                result.status = -1;
                result.err = "the command did not finish within 30 s";
                return result;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        // A normal exit gives its status, from 0 to 255. Death by a signal gives -1 and names the
        // signal in err.
        result.status = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        result.out = outFile.loadFileAsString();
        result.err = WIFEXITED (status) ? errFile.loadFileAsString() : "the command ended by signal " + juce::String (WTERMSIG (status));
        return result;
    }

    /** A failure as the command must report it: non-zero, one line on the error stream and the
        summary not printed. */
    static void expectOneLineError (const RunResult& result, const juce::String& mentions)
    {
        EXPECT_NE (result.status, 0);
        EXPECT_TRUE (result.err.startsWith ("orvane-render: ")) << result.err;
        EXPECT_TRUE (result.err.endsWith ("\n")) << result.err;
        // Trailing line breaks are dropped first, so any carriage return or newline that remains
        // means a second line.
        EXPECT_EQ (result.err.trimEnd().indexOfAnyOf ("\r\n"), -1) << "more than one line: " << result.err;
        EXPECT_TRUE (result.err.contains (mentions)) << result.err;
        // The summary heading must not appear on the output stream after a failure.
        EXPECT_FALSE (result.out.contains ("Orvane K77R render")) << "a summary after a failure: " << result.out;
    }

    /** A failure reported as expectOneLineError says, and the output file not written. */
    static void expectOneLineFailure (const RunResult& result, const juce::File& output, const juce::String& mentions)
    {
        expectOneLineError (result, mentions);
        EXPECT_FALSE (output.exists()) << "a failed run wrote " << output.getFullPathName();
    }

    // All generated files use this rate, and the expected counts below follow from it, such as
    // 24000 frames for 0.5 s.
    static constexpr double rate = 48000.0;
    // Inside the program's own temporary home folder (TemporaryHomeMain.cpp): test programs running
    // side by side never pick the same folder, as they could under the shared temporary folder.
    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("orvane-render-test", {});
};

/** The case: a loud stereo tone through "Vocals Smooth" with 10 dB of make-up gain. */
juce::StringArray loudRender (const juce::File& input, const juce::File& output)
{
    // With a 0.9 peak and 10 dB of added gain, this render goes above full scale in the tests that
    // use it.
    return { input.getFullPathName(), "--program", "Vocals Smooth", "--set", "Gain=10dB", "--output", output.getFullPathName() };
}
} // namespace

TEST_F (RenderCommandTest, WavKeepsEverySampleAboveFullScaleAsFloat)
{
    const auto input = file ("loud.wav"), output = file ("loud-out.wav");
    write (input, stereoTone (0.5, 0.9f), 24);
    const auto result = run (loudRender (input, output));
    ASSERT_EQ (result.status, 0) << result.err;

    const auto written = readBack (output);
    // 0.5 s at 48000 Hz is 24000 frames, and the output keeps the input's length.
    ASSERT_EQ (written.samples.getNumSamples(), 24000);
    EXPECT_TRUE (written.floatingPoint);
    // WAV output is 32-bit float, so values above 1 survive in the file.
    EXPECT_EQ (written.bits, 32u);

    const auto peak = written.samples.getMagnitude (0, written.samples.getNumSamples());
    EXPECT_GT (peak, 1.5f) << "the render goes well above full scale, and the file must keep it";
    // The summary prints the peak in dBFS to two decimals, so the expected text is built the same
    // way from the file's own peak.
    EXPECT_TRUE (result.out.contains ("output         peak " + juce::String (juce::Decibels::gainToDecibels (peak), 2) + " dBFS"))
        << "the file's peak is the summary's: " << result.out;

    const auto above = countAbove (written.samples, 1.0f);
    EXPECT_GT (above, 1000);
    // The summary's count of samples above 0 dBFS must equal the count over both channels of the
    // file.
    EXPECT_EQ (summaryCount (result.out, "above 0 dBFS"), above) << result.out;
    EXPECT_TRUE (result.out.contains ("(32-bit float WAV file)")) << result.out;
}

TEST_F (RenderCommandTest, BypassedRenderLinesUpWithTheInputAtEveryFactor)
{
    // The render compensates the latency the plug-in reports; bypassed, the plug-in delays its
    // input by that latency, so the file is the input, sample for sample, oversampled or not.
    const auto input = file ("tone.wav");
    write (input, stereoTone (0.5, 0.7f), 24);
    const auto original = readBack (input).samples;

    // Factors 1, 2 and 16. The summary reports a latency of 0 samples at factor 1 and 52 at the
    // others.
    for (const auto factor : { "1", "2", "16" })
    {
        const auto output = file (juce::String ("bypassed-") + factor + ".wav");
        const auto result = run ({ input.getFullPathName(), "-x", factor, "--set", "Bypass=Byp", "-o", output.getFullPathName() });
        ASSERT_EQ (result.status, 0) << result.err;
        EXPECT_TRUE (result.out.contains (juce::String ("latency        ") + (juce::String (factor) == "1" ? "0" : "52") + " samples")) << result.out;

        const auto written = readBack (output).samples;
        ASSERT_EQ (written.getNumSamples(), original.getNumSamples()) << "factor " << factor;
        ASSERT_EQ (written.getNumChannels(), 2) << "factor " << factor;

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < written.getNumSamples(); ++i)
                ASSERT_EQ (written.getSample (c, i), original.getSample (c, i)) << "factor " << factor << ", channel " << c << ", sample " << i;
    }
}

TEST_F (RenderCommandTest, FlacReportsHowManySamplesItClipped)
{
    const auto input = file ("loud.wav"), wav = file ("loud-out.wav"), flac = file ("loud-out.flac");
    write (input, stereoTone (0.5, 0.9f), 24);
    // The same render goes to WAV first, as the unclipped reference the FLAC summary is checked
    // against.
    ASSERT_EQ (run (loudRender (input, wav)).status, 0);
    const auto result = run (loudRender (input, flac));
    ASSERT_EQ (result.status, 0) << result.err;

    const auto written = decodeFlac (flac);
    EXPECT_EQ (written.length, 24000);
    EXPECT_EQ (written.bits, 24u);
    // A 24-bit sample holds no magnitude above 2^23.
    EXPECT_LE (written.largest, 1 << 23);

    // The same render as WAV holds the samples the FLAC file had to clip, and their peak.
    const auto unclipped = readBack (wav).samples;
    const auto clipped = countAbove (unclipped, 1.0f);
    EXPECT_GT (clipped, 1000);
    EXPECT_EQ (summaryCount (result.out, "clipped"), clipped) << result.out;
    EXPECT_TRUE (result.out.contains ("(up to " + juce::String (juce::Decibels::gainToDecibels (unclipped.getMagnitude (0, unclipped.getNumSamples())), 2) + " dBFS)"))
        << "the clipped samples' peak is the render's, before the file held it: " << result.out;
    // Every sample the WAV render holds above 1 must sit on an integer limit in the FLAC file.
    EXPECT_EQ (written.atFullScale, clipped) << "the clipped samples are held at full scale in the file";
    // 24000 frames of two channels make the 48000 samples the summary counts against.
    EXPECT_TRUE (result.out.contains ("of 48000 samples")) << result.out;
    EXPECT_TRUE (result.out.contains ("lower the Gain or write WAV (32-bit float)")) << result.out;
}

TEST_F (RenderCommandTest, FlacWithinFullScaleSaysNothingWasClipped)
{
    const auto input = file ("quiet.wav"), flac = file ("quiet-out.flac");
    write (input, stereoTone (0.25, 0.1f), 24);
    // A 0.1 peak with the default settings stays inside full scale.
    const auto result = run ({ input.getFullPathName(), "--output", flac.getFullPathName() });
    ASSERT_EQ (result.status, 0) << result.err;
    EXPECT_TRUE (result.out.contains ("clipped        none")) << result.out;
}

TEST_F (RenderCommandTest, TruncatedWavIsRefusedWithHowMuchItHolds)
{
    const auto input = file ("cut.wav"), output = file ("cut-out.wav");
    write (input, stereoTone (1.0, 0.5f), 24);

    // Keep the header and the first 12000 of the 48000 frames the header promises (6 bytes a frame).
    const auto header = input.getSize() - 48000 * 6;
    std::filesystem::resize_file (input.getFullPathName().toStdString(), (std::uintmax_t) (header + 12000 * 6));

    expectOneLineFailure (run ({ input.getFullPathName(), "--output", output.getFullPathName() }), output, "it holds 0.25 s (12000 samples) of the 1.00 s (48000 samples) its header promises");
}

TEST_F (RenderCommandTest, TruncatedFlacIsRefusedWithHowMuchItHolds)
{
    const auto input = file ("cut.flac"), output = file ("cut-out.wav");
    write (input, stereoTone (1.0, 0.5f), 24);
    // Halving a FLAC file cuts it mid-stream. The number of samples left depends on the encoder's
    // frames, so only bounds are checked.
    std::filesystem::resize_file (input.getFullPathName().toStdString(), (std::uintmax_t) input.getSize() / 2);

    const auto result = run ({ input.getFullPathName(), "--output", output.getFullPathName() });
    expectOneLineFailure (result, output, "of the 1.00 s (48000 samples) its header promises");

    // Reads the held sample count from the first parenthesis of the error line.
    const auto held = result.err.fromFirstOccurrenceOf ("(", false, false).getLargeIntValue();
    EXPECT_GT (held, 0);
    EXPECT_LT (held, 48000);
}

TEST_F (RenderCommandTest, TruncatedSideChainIsRefused)
{
    const auto input = file ("in.wav"), key = file ("key.wav"), output = file ("out.wav");
    write (input, stereoTone (0.5, 0.5f), 24);
    write (key, stereoTone (0.5, 0.5f), 24);
    // Cutting 600 bytes at 6 bytes a frame removes 100 frames, leaving 24000 - 100 = 23900.
    std::filesystem::resize_file (key.getFullPathName().toStdString(), (std::uintmax_t) key.getSize() - 600);

    expectOneLineFailure (run ({ input.getFullPathName(), "--sidechain", key.getFullPathName(), "--output", output.getFullPathName() }), output, "it holds 0.50 s (23900 samples) of the 0.50 s (24000 samples)");
}

/** One case of the table below: what it tries, the files and arguments it makes in its own
    folder (which holds in.wav, a quarter second of a stereo tone at -6 dBFS, to begin with), and
    either the failure's line (a part of it) or what the render must give. */
struct Case
{
    const char* what;
    std::function<juce::StringArray (const juce::File&)> arrange;
    // nullptr means the run must succeed; outcome is then required and is called on the result.
    const char* line = nullptr;
    std::function<void (const juce::File&, const RunResult&)> outcome = {};
};

// Every input and argument the renderer cannot take is refused at once with one line, a non-zero
// status and nothing in its folder changed; the others render, and the summary describes the file.
// Each case runs in a child process with a deadline, so that a run that never ends fails its case.
TEST_F (RenderCommandTest, EveryInputGetsOneLineOrARenderItsSummaryDescribes)
{
    // Gives the full path of a name inside the case's folder.
    const auto path = [] (const juce::File& in, const char* name)
    { return in.getChildFile (name).getFullPathName(); };
    // in.wav and the arguments after it, the audio files among them named in the case's folder.
    const auto withInput = [&] (juce::StringArray args)
    {
        // Arguments that end in an audio extension become paths inside the case's folder, so
        // "missing/out.wav" becomes <folder>/missing/out.wav. Options and values such as "-o" or
        // "18.5" pass as they are, since ".5" is no audio extension.
        return [args, &path] (const juce::File& in)
        {
            juce::StringArray all { path (in, "in.wav") };

            for (const auto& arg : args)
                all.add (juce::StringArray { ".wav", ".flac", ".ogg", ".mp3" }.contains (arg.fromLastOccurrenceOf (".", true, false)) ? path (in, arg.toRawUTF8()) : arg);

            return all;
        };
    };
    // <folder> in the expected text is replaced by the case's own folder path, which differs for
    // each case.
    const auto summarySays = [] (juce::String text)
    {
        return [text] (const juce::File& in, const RunResult& result)
        { EXPECT_TRUE (result.out.contains (text.replace ("<folder>", in.getFullPathName()))) << result.out; };
    };
    const auto makeFolder = [] (const juce::File& in, const char* name)
    { EXPECT_TRUE (in.getChildFile (name).createDirectory()); };
    // Renders a file with default settings as a reference. Its ASSERT ends only the enclosing
    // lambda on failure.
    const auto renderOf = [&] (const juce::File& input, const juce::File& output)
    { ASSERT_EQ (run ({ input.getFullPathName(), "-o", output.getFullPathName() }).status, 0); };

    // A streamed file, and a 64-bit float one, render as the ordinary file of the same samples.
    const auto streamed = [&] (juce::uint32 sizeLeft) -> Case
    {
        // Sizes of 0 and 0xFFFFFFFF both leave the header without a usable length. Either way, the
        // file must render like the ordinary in.wav it was copied from.
        return { sizeLeft == 0 ? "a streamed WAV file, sizes left at 0" : "a streamed WAV file, sizes left at 0xFFFFFFFF",
                 [=, &path] (const juce::File& in)
                 {
                     writeStreamedCopy (in.getChildFile ("in.wav"), in.getChildFile ("streamed.wav"), sizeLeft);
                     return juce::StringArray { path (in, "streamed.wav"), "-o", path (in, "out.wav") };
                 },
                 nullptr,
                 [=] (const juce::File& in, const RunResult& result)
                 {
                     EXPECT_TRUE (result.out.contains ("0.25 s (read to the file's end: its header gives no length, as a streaming writer leaves it)")) << result.out;
                     renderOf (in.getChildFile ("in.wav"), in.getChildFile ("reference.wav"));
                     expectSameSamples (in.getChildFile ("out.wav"), in.getChildFile ("reference.wav"));
                 } };
    };
    const auto doubles = [&] (bool extensible) -> Case
    {
        return { extensible ? "a 64-bit float WAV file, WAVE_FORMAT_EXTENSIBLE" : "a 64-bit float WAV file",
                 [=, &path] (const juce::File& in)
                 {
                     // The same tone is written as 64-bit floats. Each float converts to double
                     // and back exactly, so the 32-bit float file made afterwards holds the same
                     // samples, and its render is the reference.
                     writeRawWav (in.getChildFile ("doubles.wav"), stereoTone (0.25, 0.5f), 3, 64, extensible);
                     return juce::StringArray { path (in, "doubles.wav"), "-o", path (in, "out.wav") };
                 },
                 nullptr,
                 [=] (const juce::File& in, const RunResult& result)
                 {
                     EXPECT_TRUE (result.out.contains ("2 ch, 48000 Hz, 0.25 s\n")) << result.out;
                     writeRawWav (in.getChildFile ("floats.wav"), stereoTone (0.25, 0.5f), 3, 32, extensible);
                     renderOf (in.getChildFile ("floats.wav"), in.getChildFile ("reference.wav"));
                     expectSameSamples (in.getChildFile ("out.wav"), in.getChildFile ("reference.wav"));
                 } };
    };
    // A loud render to an integer format: the summary's output levels are the file's, clipped.
    const auto loudIntegerFile = [&] (const char* what, const char* output, std::function<std::vector<std::vector<double>> (const juce::File&)> decode) -> Case
    {
        return { what,
                 [=, &path] (const juce::File& in)
                 {
                     write (in.getChildFile ("loud.wav"), stereoTone (0.5, 0.9f), 24);
                     // The loud render writes to an integer format, chosen by the output's
                     // extension, and the decode function reads it back as integers.
                     return loudRender (in.getChildFile ("loud.wav"), in.getChildFile (output));
                 },
                 nullptr,
                 [=] (const juce::File& in, const RunResult& result)
                 {
                     const auto [peak, rms] = levelsInDecibels (decode (in.getChildFile (output)));
                     const auto [summaryPeak, summaryRms] = summaryOutputLevels (result.out);
                     // The summary prints two decimals, so a tolerance just over 0.005 allows for
                     // its rounding.
                     EXPECT_NEAR (summaryPeak, peak, 0.0051) << result.out;
                     EXPECT_NEAR (summaryRms, rms, 0.0051) << result.out;
                     // The file is clipped, so its peak cannot exceed 0 dBFS.
                     EXPECT_LE (summaryPeak, 0.0) << result.out;
                     EXPECT_TRUE (result.out.contains ("(the samples the file holds)\n  clipped        ")) << "the clipped count stands beside: " << result.out;
                     EXPECT_GT (summaryCount (result.out, "clipped"), 1000) << result.out;
                 } };
    };
    // Adapts decodeFlac to the per-channel sample lists that levelsInDecibels takes.
    const auto flacSamples = [] (const juce::File& f)
    { return decodeFlac (f).channels; };

    const Case cases[] = {
        // What is not a regular file is refused before it is opened.
        { "a folder as input", [&] (const juce::File& in)
          { makeFolder (in, "takes"); return juce::StringArray { path (in, "takes"), "-o", path (in, "out.wav") }; },
          "takes: it is a folder, not an audio file" },
        { "a named pipe as input", [&] (const juce::File& in)
          { EXPECT_EQ (mkfifo (path (in, "pipe").toRawUTF8(), 0644), 0); return juce::StringArray { path (in, "pipe"), "-o", path (in, "out.wav") }; },
          "pipe: it is a named pipe, not an audio file" },
        { "a folder as the side chain", [&] (const juce::File& in)
          { makeFolder (in, "keys"); return withInput ({ "-s", path (in, "keys"), "-o", "out.wav" }) (in); },
          "keys: it is a folder, not an audio file" },
        { "-s as the last argument", withInput ({ "-o", "out.wav", "-s" }), "-s takes a side-chain file" },
        { "a missing input", [&] (const juce::File& in)
          { return juce::StringArray { path (in, "missing.wav"), "-o", path (in, "out.wav") }; },
          "missing.wav: no such file" },
        // Streamed and 64-bit float WAV files are read; a file cut short stays refused (above).
        streamed (0xffffffff),
        streamed (0),
        doubles (false),
        doubles (true),
        // Only lossless files are written, and the summary measures what they hold.
        { "an Ogg Vorbis output", withInput ({ "-o", "out.ogg" }), "no writer for out.ogg: the renderer writes lossless files only, .wav (32-bit float), .flac, .aif or .aiff (24-bit)" },
        { "an MP3 output", withInput ({ "-o", "out.mp3" }), "no writer for out.mp3" },
        loudIntegerFile ("a loud render to FLAC", "loud.flac", flacSamples),
        loudIntegerFile ("a loud render to AIFF", "loud.aiff", decodeAiff24),
        // Applied values are printed as applied; a repeated setting, the last wins.
        { "values between the texts' steps", withInput ({ "-c", "18.5", "--set", "Mix=50.5%", "--set", "HPF=33.3Hz", "-o", "out.wav" }), nullptr, [] (const juce::File&, const RunResult& result)
          {
              EXPECT_TRUE (result.out.contains ("Mix 50.5%, HPF 33.3Hz,")) << result.out;
              EXPECT_TRUE (result.out.contains ("calibration    18.5 dBu at 0 dBFS")) << result.out;
          } },
        { "a setting given twice", withInput ({ "--set", "Mix=20%", "--set", "Mix=30%", "-o", "out.wav" }), nullptr, summarySays ("settings       Mix 30%,") },
        // The side chain: what is used and what is not is said; what cannot be used is refused.
        { "a key with Ext SideChain Off", [&] (const juce::File& in)
          { write (in.getChildFile ("key.wav"), stereoTone (0.25, 0.5f), 24); return withInput ({ "-s", "key.wav", "--set", "Ext SideChain=Off", "-o", "out.wav" }) (in); },
          nullptr,
          summarySays ("side chain     internal (Ext SideChain Off: <folder>/key.wav is not used)") },
        { "a stereo key for a mono input", [&] (const juce::File& in)
          {
              // A mono input with a stereo key, which the side chain refuses because the key has
              // more channels than the input.
              write (in.getChildFile ("mono.wav"), tone (1, 0.25, 0.5f), 24);
              write (in.getChildFile ("key.wav"), stereoTone (0.25, 0.5f), 24);
              return juce::StringArray { path (in, "mono.wav"), "-s", path (in, "key.wav"), "-o", path (in, "out.wav") };
          },
          "the side chain takes a key with no more channels than the input (mono); " },
        { "a 4-channel key for a stereo input", [&] (const juce::File& in)
          { write (in.getChildFile ("key.wav"), tone (4, 0.25, 0.5f), 24); return withInput ({ "-s", "key.wav", "-o", "out.wav" }) (in); },
          "the side chain takes a key with no more channels than the input (mono or stereo); " },
        { "a 4-channel input", [&] (const juce::File& in)
          { write (in.getChildFile ("four.wav"), tone (4, 0.25, 0.5f), 24); return juce::StringArray { path (in, "four.wav"), "-o", path (in, "out.wav") }; },
          "the channel is mono or stereo; the input has 4 channels" },
        { "a mono key for a stereo input", [&] (const juce::File& in)
          { write (in.getChildFile ("key.wav"), tone (1, 0.25, 0.5f), 24); return withInput ({ "-s", "key.wav", "-o", "out.wav" }) (in); },
          nullptr,
          summarySays ("side chain     <folder>/key.wav (mono, keying both channels)\n") },
        { "a key shorter than the input", [&] (const juce::File& in)
          { write (in.getChildFile ("key.wav"), stereoTone (0.1, 0.5f), 24); return withInput ({ "-s", "key.wav", "-o", "out.wav" }) (in); },
          nullptr,
          summarySays ("side chain     <folder>/key.wav; it ends at 0.10 s (4800 samples) of the input's 0.25 s, and silence keys the rest\n") },
        // Output paths: refused and left as they are, or written through a link.
        { "a folder named like the output", [&] (const juce::File& in)
          { makeFolder (in, "out.wav"); return withInput ({ "-o", "out.wav" }) (in); },
          "out.wav: it is a folder, not a file" },
        { "a read-only output file", [&] (const juce::File& in)
          {
              // An earlier file is made read-only with mode 0444. The refusal must leave the file
              // and its mode as they were, which the folder snapshot checks.
              EXPECT_TRUE (in.getChildFile ("out.wav").replaceWithText ("earlier render"));
              EXPECT_EQ (chmod (path (in, "out.wav").toRawUTF8(), 0444), 0);
              return withInput ({ "-o", "out.wav" }) (in);
          },
          "out.wav: the file is read-only" },
        { "an output that is a device", withInput ({ "-o", "/dev/null" }), "/dev/null: it is a device, not a file" },
        { "an output in a missing folder", withInput ({ "-o", "missing/out.wav" }), "there is no folder" },
        { "a symbolic link as the output", [&] (const juce::File& in)
          {
              // link.wav points at an existing take.wav. The render must replace the target's
              // bytes and leave the link in place.
              EXPECT_TRUE (in.getChildFile ("take.wav").replaceWithText ("earlier render"));
              EXPECT_TRUE (juce::File (path (in, "take.wav")).createSymbolicLink (in.getChildFile ("link.wav"), false));
              return withInput ({ "-o", "link.wav" }) (in); },
          nullptr,
          [] (const juce::File& in, const RunResult& result)
          {
              EXPECT_TRUE (in.getChildFile ("link.wav").isSymbolicLink());
              EXPECT_EQ (in.getChildFile ("link.wav").getLinkedTarget(), in.getChildFile ("take.wav"));
              // 12000 frames is the 0.25 s input at 48000 Hz.
              EXPECT_EQ (readBack (in.getChildFile ("take.wav")).samples.getNumSamples(), 12000);
              EXPECT_TRUE (result.out.contains ("written        " + in.getChildFile ("take.wav").getFullPathName() + " (32-bit float WAV file) through the link "
                                                + in.getChildFile ("link.wav").getFullPathName()))
                  << result.out;
          } },
        { "a symbolic link to a file not there yet", [&] (const juce::File& in)
          {
              // The link points at new.flac, which does not exist yet, so the render must create
              // the target through the link.
              EXPECT_TRUE (juce::File (path (in, "new.flac")).createSymbolicLink (in.getChildFile ("link.flac"), false));
              return withInput ({ "-o", "link.flac" }) (in); },
          nullptr,
          [] (const juce::File& in, const RunResult&)
          {
              EXPECT_TRUE (in.getChildFile ("link.flac").isSymbolicLink());
              EXPECT_EQ (decodeFlac (in.getChildFile ("new.flac")).length, 12000);
          } },
        // Numbers are taken whole, or refused with what the option takes; one input at a time.
        { "-x 2.9", withInput ({ "-x", "2.9", "-o", "out.wav" }), "-x takes the oversampling factor 1, 2, 4, 8 or 16, not 2.9" },
        { "-x 2x", withInput ({ "-x", "2x", "-o", "out.wav" }), "-x takes the oversampling factor 1, 2, 4, 8 or 16, not 2x" },
        { "--oversampling 3", withInput ({ "--oversampling", "3", "-o", "out.wav" }), "--oversampling takes the oversampling factor" },
        { "-b 100abc", withInput ({ "-b", "100abc", "-o", "out.wav" }), "-b takes the host block size, a whole number from 1 to 65536, not 100abc" },
        { "--block 0", withInput ({ "--block", "0", "-o", "out.wav" }), "--block takes the host block size" },
        { "-c 22dBu", withInput ({ "-c", "22dBu", "-o", "out.wav" }), "-c takes the calibration, a number of dBu from 16 to 24 (such as 18 or 18.5), not 22dBu" },
        { "--calibration 30", withInput ({ "--calibration", "30", "-o", "out.wav" }), "--calibration takes the calibration" },
        { "a second input file", withInput ({ "in.wav", "-o", "out.wav" }), "one input file at a time: " },
        { "--rate with an input file", withInput ({ "--rate", "44100", "-o", "out.wav" }), "--rate shapes the demonstration signal, which the input file " },
        { "--seconds with an input file", withInput ({ "--seconds", "2", "-o", "out.wav" }), "--seconds shapes the demonstration signal, which the input file " },
        { "--seconds 0", [&] (const juce::File& in)
          { return juce::StringArray { "--seconds", "0", "-o", path (in, "out.wav") }; },
          "--seconds takes the demonstration signal's length" },
        { "an unknown option", withInput ({ "--frobnicate", "-o", "out.wav" }), "unknown option --frobnicate" },
        // Settings and programs.
        { "Threshold=banana", withInput ({ "--set", "Threshold=banana", "-o", "out.wav" }), "Threshold takes -20 to 10dBu in steps of 2dBu" },
        { "Mix=250%", withInput ({ "--set", "Mix=250%", "-o", "out.wav" }), "Mix takes 0 to 100%" },
        { "Ratio=99:1", withInput ({ "--set", "Ratio=99:1", "-o", "out.wav" }), "Ratio takes one of 1.5:1, 2:1, 3:1, 4:1, 6:1" },
        { "Compress Recovery=slowest", withInput ({ "--set", "Compress Recovery=slowest", "-o", "out.wav" }), "Compress Recovery takes one of 100mS, 400mS, 800mS, 1.5S, Auto" },
        { "Bypass=yes", withInput ({ "--set", "Bypass=yes", "-o", "out.wav" }), "Bypass takes one of In, Byp" },
        { "a line break in a value", withInput ({ "--set", "Threshold=ban\nana", "-o", "out.wav" }), "Threshold takes" },
        { "an unknown parameter", withInput ({ "--set", "Loudness=11", "-o", "out.wav" }), "no parameter in Loudness=11" },
        { "a setting without a value", withInput ({ "--set", "Threshold", "-o", "out.wav" }), "no parameter in Threshold" },
        { "an unknown program", withInput ({ "--program", "Nope", "-o", "out.wav" }), "no program Nope" },
        { "a program number beyond the int range", withInput ({ "--program", "4294967297", "-o", "out.wav" }), "no program 4294967297" },
        // As before: NaN and infinite input samples render, the output stays finite.
        { "NaN and infinite input samples", [&] (const juce::File& in)
          {
              // Written as a raw float WAV, so the NaN and the infinity reach the file bit for bit
              // as set.
              auto signal = stereoTone (0.25, 0.5f);
              signal.setSample (0, 1000, std::numeric_limits<float>::quiet_NaN());
              signal.setSample (1, 2000, std::numeric_limits<float>::infinity());
              writeRawWav (in.getChildFile ("odd.wav"), signal, 3, 32, false);
              return juce::StringArray { path (in, "odd.wav"), "-o", path (in, "out.wav") }; },
          nullptr,
          [] (const juce::File& in, const RunResult& result)
          {
              // The infinite input sample makes the summary report the input peak as inf.
              EXPECT_TRUE (result.out.contains ("input          peak inf dBFS")) << result.out;
              const auto written = readBack (in.getChildFile ("out.wav")).samples;
              ASSERT_EQ (written.getNumSamples(), 12000);

              for (int c = 0; c < 2; ++c)
                  for (int i = 0; i < written.getNumSamples(); ++i)
                      ASSERT_TRUE (std::isfinite (written.getSample (c, i))) << "channel " << c << ", sample " << i;
          } },
    };

    // Results go in a folder of their own, outside every case folder, so out.txt and err.txt never
    // change a case's snapshot.
    const auto results = file ("results");
    ASSERT_TRUE (results.createDirectory());
    int number = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case gets a fresh numbered folder (case-1, case-2 and so on) holding a new in.wav.
        const auto in = file ("case-" + juce::String (++number));
        ASSERT_TRUE (in.createDirectory());
        write (in.getChildFile ("in.wav"), stereoTone (0.25, 0.5f), 24);
        const auto args = c.arrange (in);
        // The trace shows the exact arguments, with full paths, in any failure from this case.
        SCOPED_TRACE (args.joinIntoString (" "));
        // The snapshot is taken after arrange and before the run, so files the case itself made
        // count as the starting state.
        const auto before = contentsOf (in);
        const auto result = runWithDeadline (args, in, results);

        // A negative status means the child timed out, was ended by a signal or never started.
        // This fails the case, but the loop moves on to the next one.
        if (result.status < 0)
            ADD_FAILURE() << result.err;
        else if (c.line != nullptr)
        {
            expectOneLineError (result, c.line);
            // A refusal must leave every entry in the folder, with its mode and bytes, as it was.
            EXPECT_EQ (contentsOf (in), before) << "a failed run changed its folder";
        }
        else
        {
            ASSERT_EQ (result.status, 0) << result.err;
            // A successful run must print nothing on the error stream.
            EXPECT_TRUE (result.err.isEmpty()) << result.err;
            c.outcome (in, result);
        }
    }
}

TEST_F (RenderCommandTest, FailedRunLeavesAnExistingOutputUntouched)
{
    const auto input = file ("in.wav"), output = file ("out.wav");
    write (input, stereoTone (0.25, 0.5f), 24);
    ASSERT_TRUE (output.replaceWithText ("earlier render"));

    // Gain spans 0 to 20dB, so 30dB is refused, and the existing file must keep its text.
    EXPECT_NE (run ({ input.getFullPathName(), "--set", "Gain=30dB", "-o", output.getFullPathName() }).status, 0);
    EXPECT_EQ (output.loadFileAsString(), "earlier render");
}
