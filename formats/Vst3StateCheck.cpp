#include "Vst3StateCheck.h"

#include "OrvaneK77RIdentity.h"
#include "SavedState.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace Vst3StateCheck
{
namespace
{
    /** A range of the state's bytes. */
    struct Bytes
    {
        const unsigned char* data = nullptr;
        std::size_t size = 0;

        std::uint32_t bigEndianAt (std::size_t offset) const noexcept
        {
            return ((std::uint32_t) data[offset] << 24) | ((std::uint32_t) data[offset + 1] << 16)
                   | ((std::uint32_t) data[offset + 2] << 8) | (std::uint32_t) data[offset + 3];
        }

        std::uint64_t littleEndian64At (std::size_t offset) const noexcept
        {
            std::uint64_t value = 0;

            for (int i = 7; i >= 0; --i)
                value = (value << 8) | data[offset + (std::size_t) i];

            return value;
        }

        bool startsWith (const char* text) const noexcept
        {
            const auto length = std::strlen (text);
            return size >= length && std::memcmp (data, text, length) == 0;
        }

        Bytes from (std::size_t offset) const noexcept { return { data + offset, size - offset }; }
        Bytes first (std::size_t length) const noexcept { return { data, length }; }
    };

    constexpr std::uint32_t code (const char (&text)[5]) noexcept { return OrvaneK77RIdentity::fourCharCode (text); }

    // The VST 2 records: the header the VST 3 plug-in writes first, and the opaque-chunk bank.
    constexpr std::size_t wrapperHeaderSize = 12; // 'VstW', size of the rest (8), version
    constexpr std::size_t bankHeaderSize = 160; // the chunk of a bank starts at byte 160
    constexpr std::size_t bankChunkSizeOffset = 156;

    // The framework's private section at the end of a chunk.
    constexpr const char* privateMarker = "JUCEPrivateData";
    constexpr std::size_t privateMarkerSize = 15;
    constexpr std::size_t privateFramingSize = 8 + 8 + privateMarkerSize; // zero word, size word, marker

    /** The private record as the framework writes it: the host's bypass, on or off. */
    juce::MemoryBlock bypassRecord (bool bypassed)
    {
        juce::MemoryOutputStream out;
        juce::ValueTree record (privateMarker);
        record.setProperty ("Bypass", juce::var (bypassed), nullptr);
        record.writeToStream (out);
        return out.getMemoryBlock();
    }

    bool isBypassRecord (Bytes record)
    {
        static const juce::MemoryBlock on = bypassRecord (true), off = bypassRecord (false);

        for (const auto* known : { &on, &off })
            if (record.size == known->getSize() && std::memcmp (record.data, known->getData(), record.size) == 0)
                return true;

        return false;
    }

    /** The processor's state block, exactly: "VC2!", the length of the text, the text and a zero
        byte, nothing after it. */
    bool isProcessorState (Bytes block)
    {
        if (block.size < 9 || ! block.startsWith ("VC2!") || block.size > (std::size_t) std::numeric_limits<int>::max())
            return false;

        const auto textLength = (std::size_t) block.data[4] | ((std::size_t) block.data[5] << 8)
                                | ((std::size_t) block.data[6] << 16) | ((std::size_t) block.data[7] << 24);

        if (textLength != block.size - 9 || block.data[block.size - 1] != 0)
            return false;

        return SavedState::read (block.data, (int) block.size, {}).has_value();
    }

    /** A chunk: the processor's state block, then optionally the framework's private section. */
    bool isReadableChunk (Bytes chunk)
    {
        const auto hasPrivateSection = chunk.size >= privateFramingSize
                                       && std::memcmp (chunk.data + chunk.size - privateMarkerSize, privateMarker, privateMarkerSize) == 0;

        // (Without a private section the chunk ends in the state block's zero byte: the framework,
        // which reads the last bytes as UTF-8 text to look for the marker, then never reads past
        // the end inside a multi-byte sequence.)
        if (! hasPrivateSection)
            return isProcessorState (chunk);

        const auto recordSize = chunk.littleEndian64At (chunk.size - privateMarkerSize - 8);

        if (recordSize > chunk.size - privateFramingSize)
            return false;

        const auto stateSize = chunk.size - privateFramingSize - (std::size_t) recordSize;

        if (recordSize > 0 && ! isBypassRecord ({ chunk.data + stateSize + 8, (std::size_t) recordSize }))
            return false;

        return stateSize > 0 && isProcessorState (chunk.first (stateSize));
    }

    /** A VST 2 bank in opaque-chunk form of this plug-in, its chunk complete. */
    bool isReadableBank (Bytes bank)
    {
        if (bank.size < bankHeaderSize)
            return false;

        const auto version = bank.bigEndianAt (12);

        if (bank.bigEndianAt (0) != code ("CcnK") || bank.bigEndianAt (8) != code ("FBCh")
            || (version != 1 && version != 2) || bank.bigEndianAt (16) != OrvaneK77RIdentity::pluginCode)
            return false;

        const auto chunkSize = (std::int32_t) bank.bigEndianAt (bankChunkSizeOffset);

        // The chunk ends the state: nothing missing, nothing after it.
        if (chunkSize < 0 || (std::size_t) chunkSize != bank.size - bankHeaderSize)
            return false;

        return isReadableChunk ({ bank.data + bankHeaderSize, (std::size_t) chunkSize });
    }
} // namespace

bool isReadable (const void* data, std::size_t size)
{
    if (data == nullptr || size == 0 || size > maxStateSize)
        return false;

    const Bytes state { static_cast<const unsigned char*> (data), size };

    if (state.startsWith ("VstW"))
    {
        if (size < wrapperHeaderSize)
            return false;

        const auto headerSize = (std::int32_t) state.bigEndianAt (4);

        if (headerSize < 4 || state.bigEndianAt (8) != 1 || (std::size_t) headerSize + 8 > size)
            return false;

        return isReadableBank (state.from ((std::size_t) headerSize + 8));
    }

    if (state.startsWith ("CcnK"))
        return isReadableBank (state);

    if (state.startsWith ("VST3"))
        return false;

    return isReadableChunk (state);
}
} // namespace Vst3StateCheck
