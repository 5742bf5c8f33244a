#include "render/RenderCommand.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <FLAC/stream_decoder.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

namespace
{
/** What one run of the command gave. */
struct RunResult
{
    int status = 0;
    juce::String out, err;
};

/** A folder of its own for each test, removed afterwards. */
class RenderCommandTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    static RunResult run (const juce::StringArray& args)
    {
        std::ostringstream out, err;
        RunResult result;
        result.status = RenderCommand::run (args, out, err);
        result.out = out.str();
        result.err = err.str();
        return result;
    }

    /** A stereo sine at the given peak, the right channel a quarter turn behind. */
    static juce::AudioBuffer<float> stereoTone (double seconds, float peak)
    {
        juce::AudioBuffer<float> tone (2, (int) (rate * seconds));

        for (int i = 0; i < tone.getNumSamples(); ++i)
        {
            const auto phase = juce::MathConstants<double>::twoPi * 997.0 * i / rate;
            tone.setSample (0, i, peak * (float) std::sin (phase));
            tone.setSample (1, i, peak * (float) std::cos (phase));
        }

        return tone;
    }

    void write (const juce::File& target, const juce::AudioBuffer<float>& signal, int bits)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        auto* format = formats.findFormatForFileExtension (target.getFileExtension());
        ASSERT_NE (format, nullptr);
        auto stream = target.createOutputStream();
        ASSERT_NE (stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), rate, (unsigned int) signal.getNumChannels(), bits, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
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

        if (reader == nullptr)
            return result;

        result.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&result.samples, 0, (int) reader->lengthInSamples, 0, true, true);
        result.floatingPoint = reader->usesFloatingPointData;
        result.bits = reader->bitsPerSample;
        return result;
    }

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
    };

    static FlacFacts decodeFlac (const juce::File& source)
    {
        FlacFacts facts;
        auto* decoder = FLAC__stream_decoder_new();

        const auto write = [] (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[], void* data)
        {
            auto& f = *static_cast<FlacFacts*> (data);
            const auto fullScale = (juce::int64) 1 << (frame->header.bits_per_sample - 1);
            f.bits = frame->header.bits_per_sample;
            f.length += frame->header.blocksize;

            for (unsigned int c = 0; c < frame->header.channels; ++c)
                for (unsigned int i = 0; i < frame->header.blocksize; ++i)
                {
                    const auto sample = (juce::int64) buffer[c][i];
                    f.largest = std::max (f.largest, std::abs (sample));
                    f.atFullScale += (sample >= fullScale - 1 || sample <= -fullScale) ? 1 : 0;
                }

            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        };
        const auto error = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};

        if (FLAC__stream_decoder_init_file (decoder, source.getFullPathName().toRawUTF8(), write, nullptr, error, &facts)
            == FLAC__STREAM_DECODER_INIT_STATUS_OK)
            FLAC__stream_decoder_process_until_end_of_stream (decoder);

        FLAC__stream_decoder_delete (decoder);
        return facts;
    }

    /** The number after a label in the summary ("above 0 dBFS   107 of ..."). */
    static juce::int64 summaryCount (const juce::String& summary, const juce::String& label)
    {
        return summary.fromFirstOccurrenceOf (label, false, false).trimStart().getLargeIntValue();
    }

    /** A failure as the command must report it: non-zero, one line on the error stream, the
        summary not printed and the output file not written. */
    void expectOneLineFailure (const RunResult& result, const juce::File& output, const juce::String& mentions)
    {
        EXPECT_NE (result.status, 0);
        EXPECT_TRUE (result.err.startsWith ("orvane-render: ")) << result.err;
        EXPECT_TRUE (result.err.endsWith ("\n")) << result.err;
        EXPECT_EQ (result.err.trimEnd().indexOfAnyOf ("\r\n"), -1) << "more than one line: " << result.err;
        EXPECT_TRUE (result.err.contains (mentions)) << result.err;
        EXPECT_FALSE (result.out.contains ("Orvane K77R render")) << "a summary after a failure: " << result.out;
        EXPECT_FALSE (output.exists()) << "a failed run wrote " << output.getFullPathName();
    }

    static constexpr double rate = 48000.0;
    // Inside the program's own temporary home folder (TemporaryHomeMain.cpp): test programs running
    // side by side never pick the same folder, as they could under the shared temporary folder.
    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("orvane-render-test", {});
};

/** The case: a loud stereo tone through "Vocals Smooth" with 10 dB of make-up gain. */
juce::StringArray loudRender (const juce::File& input, const juce::File& output)
{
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
    ASSERT_EQ (written.samples.getNumSamples(), 24000);
    EXPECT_TRUE (written.floatingPoint);
    EXPECT_EQ (written.bits, 32u);

    const auto peak = written.samples.getMagnitude (0, written.samples.getNumSamples());
    EXPECT_GT (peak, 1.5f) << "the render goes well above full scale, and the file must keep it";
    EXPECT_TRUE (result.out.contains ("output         peak " + juce::String (juce::Decibels::gainToDecibels (peak), 2) + " dBFS"))
        << "the file's peak is the summary's: " << result.out;

    const auto above = countAbove (written.samples, 1.0f);
    EXPECT_GT (above, 1000);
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
    ASSERT_EQ (run (loudRender (input, wav)).status, 0);
    const auto result = run (loudRender (input, flac));
    ASSERT_EQ (result.status, 0) << result.err;

    const auto written = decodeFlac (flac);
    EXPECT_EQ (written.length, 24000);
    EXPECT_EQ (written.bits, 24u);
    EXPECT_LE (written.largest, 1 << 23);

    // The same render as WAV holds the samples the FLAC file had to clip.
    const auto clipped = countAbove (readBack (wav).samples, 1.0f);
    EXPECT_GT (clipped, 1000);
    EXPECT_EQ (summaryCount (result.out, "clipped"), clipped) << result.out;
    EXPECT_EQ (written.atFullScale, clipped) << "the clipped samples are held at full scale in the file";
    EXPECT_TRUE (result.out.contains ("of 48000 samples")) << result.out;
    EXPECT_TRUE (result.out.contains ("lower the Gain or write WAV (32-bit float)")) << result.out;
}

TEST_F (RenderCommandTest, FlacWithinFullScaleSaysNothingWasClipped)
{
    const auto input = file ("quiet.wav"), flac = file ("quiet-out.flac");
    write (input, stereoTone (0.25, 0.1f), 24);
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
    std::filesystem::resize_file (input.getFullPathName().toStdString(), (std::uintmax_t) input.getSize() / 2);

    const auto result = run ({ input.getFullPathName(), "--output", output.getFullPathName() });
    expectOneLineFailure (result, output, "of the 1.00 s (48000 samples) its header promises");

    const auto held = result.err.fromFirstOccurrenceOf ("(", false, false).getLargeIntValue();
    EXPECT_GT (held, 0);
    EXPECT_LT (held, 48000);
}

TEST_F (RenderCommandTest, TruncatedSideChainIsRefused)
{
    const auto input = file ("in.wav"), key = file ("key.wav"), output = file ("out.wav");
    write (input, stereoTone (0.5, 0.5f), 24);
    write (key, stereoTone (0.5, 0.5f), 24);
    std::filesystem::resize_file (key.getFullPathName().toStdString(), (std::uintmax_t) key.getSize() - 600);

    expectOneLineFailure (run ({ input.getFullPathName(), "--sidechain", key.getFullPathName(), "--output", output.getFullPathName() }), output, "it holds 0.50 s (23900 samples) of the 0.50 s (24000 samples)");
}

// Every failure, whatever its cause: non-zero, one line on the error stream, no file.
TEST_F (RenderCommandTest, EveryFailureIsOneLineAndWritesNothing)
{
    const auto input = file ("in.wav"), output = file ("out.wav");
    write (input, stereoTone (0.25, 0.5f), 24);
    const auto in = input.getFullPathName(), out = output.getFullPathName();

    const std::pair<juce::StringArray, const char*> cases[] = {
        { { in, "--set", "Threshold=banana", "-o", out }, "Threshold takes -20 to 10dBu in steps of 2dBu" },
        { { in, "--set", "Mix=250%", "-o", out }, "Mix takes 0 to 100%" },
        { { in, "--set", "Ratio=99:1", "-o", out }, "Ratio takes one of 1.5:1, 2:1, 3:1, 4:1, 6:1" },
        { { in, "--set", "Compress Recovery=slowest", "-o", out }, "Compress Recovery takes one of 100mS, 400mS, 800mS, 1.5S, Auto" },
        { { in, "--set", "Bypass=yes", "-o", out }, "Bypass takes one of In, Byp" },
        { { in, "--set", "Threshold=ban\nana", "-o", out }, "Threshold takes" },
        { { in, "--set", "Loudness=11", "-o", out }, "no parameter in Loudness=11" },
        { { in, "--set", "Threshold", "-o", out }, "no parameter in Threshold" },
        { { in, "--program", "Nope", "-o", out }, "no program Nope" },
        { { in, "--block", "0", "-o", out }, "block size" },
        { { in, "--oversampling", "3", "-o", out }, "oversampling" },
        { { in, "--calibration", "30", "-o", out }, "calibration" },
        { { in, "--frobnicate", "-o", out }, "unknown option --frobnicate" },
        { { file ("missing.wav").getFullPathName(), "-o", out }, "cannot read" },
        { { in, "-o", file ("out.mp3").getFullPathName() }, "no writer for out.mp3" },
        { { in, "-o", file ("missing/out.wav").getFullPathName() }, "cannot write" },
        { { "--seconds", "0", "-o", out }, "demonstration signal" },
    };

    for (const auto& [args, mentions] : cases)
    {
        SCOPED_TRACE (args.joinIntoString (" "));
        expectOneLineFailure (run (args), output, mentions);
    }
}

TEST_F (RenderCommandTest, FailedRunLeavesAnExistingOutputUntouched)
{
    const auto input = file ("in.wav"), output = file ("out.wav");
    write (input, stereoTone (0.25, 0.5f), 24);
    ASSERT_TRUE (output.replaceWithText ("earlier render"));

    EXPECT_NE (run ({ input.getFullPathName(), "--set", "Gain=30dB", "-o", output.getFullPathName() }).status, 0);
    EXPECT_EQ (output.loadFileAsString(), "earlier render");
}
