#include "InputFile.h"

#include "NumberText.h"
#include "PathCheck.h"
#include "WavFileReader.h"

#include <FLAC/stream_decoder.h>

#include <limits>

namespace
{
/** Passes a file's bytes to a reader and remembers where the reader last placed the stream: the
    AIFF reader places it at the sample it reads, which tells where the file's sample data starts. */
class TrackingInputStream final : public juce::InputStream
{
public:
    explicit TrackingInputStream (std::unique_ptr<juce::InputStream> source) : input (std::move (source)) {}

    juce::int64 getTotalLength() override { return input->getTotalLength(); }
    bool isExhausted() override { return input->isExhausted(); }
    juce::int64 getPosition() override { return input->getPosition(); }
    int read (void* destination, int bytes) override { return input->read (destination, bytes); }

    bool setPosition (juce::int64 position) override
    {
        lastPlaced = position;
        return input->setPosition (position);
    }

    juce::int64 lastPlaced = 0; ///< the position of the last setPosition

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
} // namespace

InputFile InputFile::read (juce::AudioFormatManager& formats, const juce::File& file)
{
    InputFile result;
    const auto cannotRead = [&] (const juce::String& why)
    {
        result.error = "cannot read " + file.getFullPathName() + ": " + why;
        return std::move (result);
    };

    if (! file.exists())
        return cannotRead ("no such file");

    if (const auto what = PathCheck::notAFile (file); what.isNotEmpty())
        return cannotRead ("it is " + what + ", not an audio file");

    auto source = std::make_unique<juce::FileInputStream> (file);

    if (source->failedToOpen())
        return cannotRead (source->getStatus().getErrorMessage());

    // WAV files are read by the renderer's own reader; the held length of the other formats is
    // found below.
    std::unique_ptr<juce::AudioFormatReader> reader;
    TrackingInputStream* tracked = nullptr;
    juce::int64 held = 0;

    if (WavFileReader::startsLikeWav (*source))
    {
        auto wav = std::make_unique<WavFileReader> (source.release());

        if (wav->error.isNotEmpty())
            return cannotRead (wav->error);

        held = wav->heldFrames;
        result.lengthFromFile = wav->lengthFromFile;
        reader = std::move (wav);
    }
    else
    {
        auto tracking = std::make_unique<TrackingInputStream> (std::move (source));
        tracked = tracking.get();
        reader.reset (formats.createReaderFor (std::move (tracking)));

        if (reader == nullptr)
            return cannotRead ("not an audio file the renderer reads (WAV, AIFF or FLAC)");

        held = reader->lengthInSamples;
    }

    const auto promised = reader->lengthInSamples;
    const auto channels = (int) reader->numChannels;

    if (promised > std::numeric_limits<int>::max() || channels < 1 || reader->sampleRate <= 0.0)
        return cannotRead (juce::String (promised) + " samples of " + juce::String (channels) + " channels at " + juce::String (reader->sampleRate) + " Hz");

    // The samples the other formats really hold, found before anything the header promises is
    // allocated: a FLAC file holds the samples of its complete frames; an AIFF file holds whole
    // frames from where its sample data starts (where the reader places the stream to read the
    // first sample) to its end.
    const auto format = reader->getFormatName();
    const auto bytesPerFrame = (juce::int64) channels * (juce::int64) (reader->bitsPerSample / 8);

    if (format == "FLAC file")
    {
        held = juce::jmin (promised, decodableFlacSamples (file));
    }
    else if (format == "AIFF file" && tracked != nullptr && promised > 0 && bytesPerFrame > 0)
    {
        juce::AudioBuffer<float> first (channels, 1);
        reader->read (&first, 0, 1, 0, true, true);
        held = juce::jlimit ((juce::int64) 0, promised, (tracked->getTotalLength() - tracked->lastPlaced) / bytesPerFrame);
    }

    if (held < promised)
        return cannotRead ("it holds " + NumberText::seconds (held, reader->sampleRate) + " (" + juce::String (held) + " samples) of the "
                           + NumberText::seconds (promised, reader->sampleRate) + " (" + juce::String (promised)
                           + " samples) its header promises; the file was cut short");

    result.rate = reader->sampleRate;
    result.samples.setSize (channels, (int) promised);
    reader->read (&result.samples, 0, (int) promised, 0, true, true);
    return result;
}
