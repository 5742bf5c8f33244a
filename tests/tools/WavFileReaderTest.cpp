#include "render/WavFileReader.h"

#include <gtest/gtest.h>

namespace
{
/** A signal that reaches both ends of full scale, with a step between every pair of samples. */
juce::AudioBuffer<float> ramps (int channels, int length)
{
    juce::AudioBuffer<float> signal (channels, length);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            signal.setSample (c, i, -1.0f + 2.0f * (float) ((i * (c + 1)) % length) / (float) (length - 1));

    return signal;
}
} // namespace

// The renderer reads WAV files itself; every file the framework's writer makes (8, 16 and 24-bit
// integers and 32-bit floats, mono and stereo, in WAVE_FORMAT_EXTENSIBLE form) reads as the
// framework's reader reads it.
TEST (WavFileReader, ReadsWhatTheFrameworksReaderReads)
{
    for (const auto bits : { 8, 16, 24, 32 })
        for (const auto channels : { 1, 2 })
        {
            SCOPED_TRACE (juce::String (bits) + " bits, " + juce::String (channels) + " channels");
            juce::MemoryBlock file;
            {
                std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (new juce::MemoryOutputStream (file, false), 48000.0, (unsigned int) channels, bits, {}, 0));
                ASSERT_NE (writer, nullptr);
                ASSERT_TRUE (writer->writeFromAudioSampleBuffer (ramps (channels, 1001), 0, 1001));
            }

            std::unique_ptr<juce::AudioFormatReader> framework (juce::WavAudioFormat().createReaderFor (new juce::MemoryInputStream (file, false), true));
            auto stream = std::make_unique<juce::MemoryInputStream> (file, false);
            ASSERT_TRUE (WavFileReader::startsLikeWav (*stream));
            WavFileReader ours (stream.release());
            ASSERT_NE (framework, nullptr);
            ASSERT_TRUE (ours.error.isEmpty()) << ours.error;
            EXPECT_EQ (ours.numChannels, framework->numChannels);
            EXPECT_EQ (ours.sampleRate, framework->sampleRate);
            EXPECT_EQ (ours.lengthInSamples, framework->lengthInSamples);
            EXPECT_EQ (ours.heldFrames, framework->lengthInSamples);
            EXPECT_FALSE (ours.lengthFromFile);

            juce::AudioBuffer<float> expected (channels, 1001), read (channels, 1001);
            framework->read (&expected, 0, 1001, 0, true, true);
            ours.read (&read, 0, 1001, 0, true, true);

            // The framework scales integers by 1 / (2^31 - 1), the reader by 1 / 2^31.
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < 1001; ++i)
                    ASSERT_NEAR (read.getSample (c, i), expected.getSample (c, i), 1.0e-7f) << "channel " << c << ", sample " << i;
        }
}
