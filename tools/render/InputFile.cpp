#include "InputFile.h"

#include <FLAC/stream_decoder.h>

#include <limits>

namespace
{
/** Passes a file's bytes to a reader and counts those it delivers, so that a reader that pads a
    short file with silence can be caught. */
class CountingInputStream final : public juce::InputStream
{
public:
    explicit CountingInputStream (std::unique_ptr<juce::InputStream> source) : input (std::move (source)) {}

    juce::int64 getTotalLength() override { return input->getTotalLength(); }
    bool isExhausted() override { return input->isExhausted(); }
    juce::int64 getPosition() override { return input->getPosition(); }
    bool setPosition (juce::int64 position) override { return input->setPosition (position); }

    int read (void* destination, int bytes) override
    {
        const auto delivered = input->read (destination, bytes);
        bytesDelivered += juce::jmax (0, delivered);
        shortRead = shortRead || delivered < bytes;
        return delivered;
    }

    /** Starts counting afresh. */
    void restartCount() noexcept
    {
        bytesDelivered = 0;
        shortRead = false;
    }

    juce::int64 bytesDelivered = 0; ///< since the count was restarted
    bool shortRead = false; ///< a read asked for bytes past the end of the file

private:
    std::unique_ptr<juce::InputStream> input;
};

/** The number of samples per channel the FLAC decoder can decode from a file: the complete
    frames. */
juce::int64 decodableFlacSamples (const juce::File& file)
{
    auto* decoder = FLAC__stream_decoder_new();

    if (decoder == nullptr)
        return 0;

    juce::int64 samples = 0;

    const auto write = [] (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const[], void* count)
    {
        *static_cast<juce::int64*> (count) += (juce::int64) frame->header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    const auto error = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};

    if (FLAC__stream_decoder_init_file (decoder, file.getFullPathName().toRawUTF8(), write, nullptr, error, &samples)
        == FLAC__STREAM_DECODER_INIT_STATUS_OK)
        FLAC__stream_decoder_process_until_end_of_stream (decoder);

    FLAC__stream_decoder_delete (decoder);
    return samples;
}

juce::String secondsText (juce::int64 samples, double rate)
{
    return juce::String ((double) samples / rate, 2) + " s";
}
} // namespace

InputFile InputFile::read (juce::AudioFormatManager& formats, const juce::File& file)
{
    InputFile result;
    const auto cannotRead = [&] (const juce::String& why)
    {
        result.error = "cannot read " + file.getFullPathName() + why;
        return std::move (result);
    };

    auto source = file.createInputStream();

    if (source == nullptr)
        return cannotRead ({});

    auto counted = std::make_unique<CountingInputStream> (std::move (source));
    auto& stream = *counted;
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (counted)));

    if (reader == nullptr)
        return cannotRead (": not an audio file the renderer reads (WAV, AIFF or FLAC)");

    const auto promised = reader->lengthInSamples;

    if (promised > std::numeric_limits<int>::max() || reader->numChannels < 1 || reader->sampleRate <= 0.0)
        return cannotRead (": " + juce::String (promised) + " samples of " + juce::String (reader->numChannels) + " channels at " + juce::String (reader->sampleRate) + " Hz");

    result.rate = reader->sampleRate;
    result.samples.setSize ((int) reader->numChannels, (int) promised);
    stream.restartCount();
    reader->read (&result.samples, 0, (int) promised, 0, true, true);

    // The samples the file really holds: PCM readers read the sample data in one sweep, so the
    // bytes they received count the frames; a FLAC file holds the samples of its complete frames.
    auto held = promised;
    const auto format = reader->getFormatName();

    if (format == "FLAC file")
        held = juce::jmin (promised, decodableFlacSamples (file));
    else if (stream.shortRead && reader->bitsPerSample >= 8)
        held = stream.bytesDelivered / (juce::int64) (reader->numChannels * (reader->bitsPerSample / 8));

    if (held < promised)
    {
        result.samples = {};
        return cannotRead (": it holds " + secondsText (held, result.rate) + " (" + juce::String (held) + " samples) of the "
                           + secondsText (promised, result.rate) + " (" + juce::String (promised)
                           + " samples) its header promises; the file was cut short");
    }

    return result;
}
