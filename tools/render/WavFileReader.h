#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/**
    The renderer's reader of WAV files (RIFF and RF64): integer samples of 8 to 32 bits and
    floating-point samples of 32 and 64 bits, plain or WAVE_FORMAT_EXTENSIBLE. Samples are
    delivered as floats (64-bit samples rounded to the nearest float).

    Two kinds of file the framework's reader refuses are read here: 64-bit floating point, and files
    from a writer that streamed them and could not go back to fill in the sizes. Such a writer
    leaves the data size at 0 or 0xFFFFFFFF (and the RIFF size likewise); as the tools that read
    these files do, the data then runs to the end of the file.
*/
class WavFileReader final : public juce::AudioFormatReader
{
public:
    /** Whether a stream starts like a WAV file ("RIFF" or "RF64", then "WAVE"); the stream is left
        where it was. */
    static bool startsLikeWav (juce::InputStream& stream);

    /** Reads the header of a stream that starts like a WAV file and takes the stream over; when
        the file cannot be read, error says why. */
    explicit WavFileReader (juce::InputStream* stream);

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile, int numSamples) override;

    juce::String error; ///< why the file is not read (a phrase); empty when it is
    juce::int64 heldFrames = 0; ///< the whole frames the file holds after its header (lengthInSamples is what the header promises)
    bool lengthFromFile = false; ///< the header gives no length: the data runs to the end of the file

private:
    float sampleAt (const char* bytes) const noexcept;

    juce::int64 dataStart = 0;
    int bytesPerSample = 0;
    int bytesPerFrame = 0;
    bool floatingPointFile = false;
};
