/*
 * Reads the header of a RIFF or RF64 WAVE stream and decodes its little-endian integer or
 * floating-point frames into float samples. startsLikeWav peeks at the first twelve bytes and puts
 * the stream back. The constructor walks the chunks until it has seen both fmt and data, and fills
 * dataStart, bytesPerFrame, bytesPerSample and the length fields. readSamples and sampleAt rely on
 * those fields, so they are only meaningful when error is left empty.
 */
#include "WavFileReader.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Packs four characters little-endian, so the value equals a readInt of the same four bytes in the
// file; "RIFF" read from a file compares equal to riffId.
constexpr juce::uint32 chunkId (const char (&name)[5]) noexcept
{
    return (juce::uint32) (juce::uint8) name[0] | ((juce::uint32) (juce::uint8) name[1] << 8)
           | ((juce::uint32) (juce::uint8) name[2] << 16) | ((juce::uint32) (juce::uint8) name[3] << 24);
}

constexpr auto riffId = chunkId ("RIFF"), rf64Id = chunkId ("RF64"), waveId = chunkId ("WAVE");
constexpr auto ds64Id = chunkId ("ds64"), formatId = chunkId ("fmt "), dataId = chunkId ("data");

constexpr int pcmTag = 1, floatTag = 3, extensibleTag = 0xfffe;

/** The bytes after the first two of the GUID of every WAVE_FORMAT_EXTENSIBLE sub-format that
    stands for a plain format tag (KSDATAFORMAT_SUBTYPE_PCM, _IEEE_FLOAT, ...), in file order. */
constexpr juce::uint8 subFormatTail[14] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };

/** A size a streaming writer leaves in place of the real one. */
bool isStreamedSize (juce::uint64 size, juce::uint64 unknown)
{
    return size == 0 || size == unknown;
}
} // namespace

bool WavFileReader::startsLikeWav (juce::InputStream& stream)
{
    // Bytes 4 to 7 hold the RIFF size and are skipped. The start position is restored so the
    // caller can hand the stream on unread.
    const auto start = stream.getPosition();
    const auto first = (juce::uint32) stream.readInt();
    stream.skipNextBytes (4);
    const auto wave = (juce::uint32) stream.readInt();
    stream.setPosition (start);
    return (first == riffId || first == rf64Id) && wave == waveId;
}

WavFileReader::WavFileReader (juce::InputStream* stream) : juce::AudioFormatReader (stream, "WAV file")
{
    const auto fileEnd = input->getTotalLength();
    const auto rf64 = (juce::uint32) input->readInt() == rf64Id;
    // The RIFF size counts the bytes after its own eight-byte header, so the chunks end at
    // riffSize + 8, clipped to the file length; a size of 1000 gives riffEnd 1008.
    const auto riffSize = (juce::uint32) input->readInt();
    input->skipNextBytes (4); // "WAVE"

    // A streamed file's RIFF size says nothing; its chunks run to the end of the file.
    const auto riffEnd = rf64 || isStreamedSize (riffSize, 0xffffffff) ? fileEnd : juce::jmin (fileEnd, (juce::int64) riffSize + 8);
    juce::uint64 rf64DataSize = 0;
    int formatTag = 0, bits = 0;
    bool formatFound = false, dataFound = false;
    juce::uint64 dataSize = 0;

    // Stops once both chunks are found, or when fewer than eight bytes remain for another chunk
    // header.
    while (input->getPosition() + 8 <= riffEnd && ! (formatFound && dataFound))
    {
        const auto id = (juce::uint32) input->readInt();
        const auto size = (juce::uint32) input->readInt();
        const auto contentStart = input->getPosition();
        // Chunk contents are padded to an even length, so a chunk of size 7 is followed by one pad
        // byte and next is contentStart + 8.
        auto next = contentStart + (juce::int64) size + (juce::int64) (size & 1);

        // The ds64 chunk holds the 64-bit RIFF size and then the 64-bit data size. The data chunk
        // only gets that size when ds64 comes before it.
        if (id == ds64Id && rf64 && size >= 16)
        {
            input->skipNextBytes (8); // the RF64 size
            rf64DataSize = (juce::uint64) input->readInt64();
        }
        else if (id == formatId && size >= 16)
        {
            // The fmt fields are read in file order: tag, channels, rate, byte rate, block align,
            // bits.
            formatTag = (juce::uint16) input->readShort();
            numChannels = (juce::uint16) input->readShort();
            sampleRate = (double) (juce::uint32) input->readInt();
            input->skipNextBytes (4); // bytes per second
            bytesPerFrame = (juce::uint16) input->readShort();
            bits = (juce::uint16) input->readShort();

            if (formatTag == extensibleTag && size >= 40)
            {
                input->skipNextBytes (8); // extension size, valid bits, channel mask
                juce::uint8 guid[16] = {};
                input->read (guid, sizeof (guid));
                // When the GUID ends like a plain sub-format, its first two bytes give the real
                // tag. Any other GUID gives -1, which is rejected below with the tag named.
                formatTag = std::memcmp (guid + 2, subFormatTail, sizeof (subFormatTail)) == 0 ? guid[0] | (guid[1] << 8) : -1;
            }

            formatFound = true;
        }
        else if (id == dataId)
        {
            dataStart = contentStart;
            dataSize = rf64 && size == 0xffffffff ? rf64DataSize : size;
            // For RF64 the streamed marker is checked on the 64-bit size (0 or all ones); for
            // RIFF, on the 32-bit field.
            lengthFromFile = rf64 ? isStreamedSize (dataSize, std::numeric_limits<juce::uint64>::max()) : isStreamedSize (size, 0xffffffff);

            // Streamed data runs to the end of the file.
            if (lengthFromFile)
                next = fileEnd;

            dataFound = true;
        }

        // Seeking to next skips whatever of the chunk was not read; for streamed data it lands on
        // the file end and ends the loop.
        input->setPosition (next);
    }

    if (! formatFound || ! dataFound)
    {
        error = "not an audio file the renderer reads (WAV, AIFF or FLAC)";
        return;
    }

    if (formatTag != pcmTag && formatTag != floatTag)
    {
        error = "its WAV encoding (format tag " + juce::String (formatTag) + ") is not read; convert it to integer or floating-point WAV, or FLAC";
        return;
    }

    // Some writers leave the frame size 0; the sample size then follows from the bits.
    if (bytesPerFrame == 0)
        bytesPerFrame = (int) numChannels * ((bits + 7) / 8);

    // For example, stereo 24-bit with block align 6 gives 3 bytes per sample.
    bytesPerSample = numChannels > 0 ? bytesPerFrame / (int) numChannels : 0;
    floatingPointFile = formatTag == floatTag;
    usesFloatingPointData = true; // every sample is delivered as a float
    // The reader reports 32-bit floats whatever the file holds; floatingPointFile keeps the file's
    // own kind.
    bitsPerSample = 32;

    const auto pcmSizeFits = formatTag == pcmTag && bytesPerSample >= 1 && bytesPerSample <= 4 && bits <= 8 * bytesPerSample;
    const auto floatSizeFits = formatTag == floatTag && (bytesPerSample == 4 || bytesPerSample == 8) && bits == 8 * bytesPerSample;

    // Rejects frames with bytes beyond their samples: a block align of 7 with 2 channels gives
    // bytesPerSample 3, and 3 × 2 ≠ 7.
    if (numChannels == 0 || sampleRate <= 0.0 || bytesPerFrame != bytesPerSample * (int) numChannels || ! (pcmSizeFits || floatSizeFits))
    {
        error = "its WAV format (" + juce::String (numChannels) + " channels, " + juce::String (bits) + "-bit " + (formatTag == floatTag ? "floating-point" : "integer")
                + " samples in " + juce::String (bytesPerFrame) + "-byte frames) is not read";
        return;
    }

    const auto framesAfterHeader = (fileEnd - dataStart) / bytesPerFrame;
    // heldFrames is clipped to the bytes actually present, while lengthInSamples keeps the
    // header's promise. A header promising 1000 frames in a file holding 600 gives 600 and 1000.
    heldFrames = lengthFromFile ? framesAfterHeader : juce::jmin (framesAfterHeader, (juce::int64) (dataSize / (juce::uint64) bytesPerFrame));
    lengthInSamples = lengthFromFile ? framesAfterHeader : (juce::int64) juce::jmin (dataSize / (juce::uint64) bytesPerFrame, (juce::uint64) std::numeric_limits<juce::int64>::max());
}

float WavFileReader::sampleAt (const char* bytes) const noexcept
{
    switch (bytesPerSample)
    {
        case 1:
            // 8-bit samples are unsigned around 128: byte 0 gives -1.0, 128 gives 0.0, and 255
            // gives 0.9921875.
            return (float) ((int) (juce::uint8) bytes[0] - 128) / 128.0f;
        case 2:
            return (float) (juce::int16) juce::ByteOrder::littleEndianShort (bytes) / 32768.0f;
        case 3:
            // 24-bit samples are signed and scaled by 2^23.
            return (float) juce::ByteOrder::littleEndian24Bit (bytes) / 8388608.0f;
        case 4:
        {
            const auto word = juce::ByteOrder::littleEndianInt (bytes);

            if (floatingPointFile)
            {
                float value;
                std::memcpy (&value, &word, sizeof (value));
                return value;
            }

            // The division is done in double, so the only rounding is the final one to float.
            return (float) ((double) (juce::int32) word / 2147483648.0);
        }
        case 8:
        {
            const auto word = juce::ByteOrder::littleEndianInt64 (bytes);
            double value;
            std::memcpy (&value, &word, sizeof (value));

            // Beyond the float range the sample is infinite, as a float file would hold it.
            if (std::abs (value) > (double) std::numeric_limits<float>::max())
                return value > 0.0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();

            return (float) value;
        }
        default:
            break;
    }

    // Only reached for sizes the constructor rejects.
    return 0.0f;
}

bool WavFileReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile, int numSamples)
{
    // Shortens numSamples to the part below lengthInSamples and zeroes the destination beyond it.
    clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples, lengthInSamples);

    if (numSamples <= 0)
        return true;

    input->setPosition (dataStart + startSampleInFile * bytesPerFrame);
    // Reads in blocks of at most 64 KiB and at least one frame; 6-byte frames give 10922 frames,
    // or 65532 bytes.
    const auto framesPerRead = juce::jmax (1, 65536 / bytesPerFrame);
    std::vector<char> bytes ((size_t) (framesPerRead * bytesPerFrame));

    for (int done = 0; done < numSamples;)
    {
        const auto frames = juce::jmin (framesPerRead, numSamples - done);
        const auto wanted = frames * bytesPerFrame;
        const auto got = juce::jmax (0, input->read (bytes.data(), wanted));
        // A short read, from a file shorter than its header promised, leaves zero bytes, which
        // decode as silence.
        std::fill (bytes.begin() + got, bytes.begin() + wanted, (char) 0);

        for (int c = 0; c < numDestChannels; ++c)
        {
            if (destChannels[c] == nullptr)
                continue;

            for (int i = 0; i < frames; ++i)
            {
                // Destination channels beyond the file's channel count get silence.
                const auto value = c < (int) numChannels ? sampleAt (bytes.data() + i * bytesPerFrame + c * bytesPerSample) : 0.0f;
                // The float's bits are copied into the int buffer, as usesFloatingPointData tells
                // callers to expect.
                std::memcpy (destChannels[c] + startOffsetInDestBuffer + done + i, &value, sizeof (value));
            }
        }

        done += frames;
    }

    return true;
}
