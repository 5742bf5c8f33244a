/*
 * Lets the framework read a host's state only from bytes already in memory: readWholeStream copies
 * a host stream from its start into a block of bounded size, and CheckedStateStream serves those
 * bytes back with one position shared by read and seek, refusing every write and resize.
 */
#include "Vst3CheckedStateStream.h"

#include "Vst3StateCheck.h"

namespace OrvaneVst3
{
CheckedStateStream::CheckedStateStream (juce::MemoryBlock bytesToRead) : bytes (std::move (bytesToRead)) {}

tresult PLUGIN_API CheckedStateStream::queryInterface (const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    if (sameId (iid, FUnknown_iid) || sameId (iid, IBStream_iid))
        *obj = static_cast<IBStream*> (this);
    else if (sameId (iid, ISizeableStream_iid))
        *obj = static_cast<ISizeableStream*> (this);
    else
    {
        *obj = nullptr;
        return kNoInterface;
    }

    addRef();
    return kResultOk;
}

tresult PLUGIN_API CheckedStateStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    const auto available = (int64) bytes.getSize() - position;
    // A negative request counts as zero and the count never passes the bytes left: with 10 bytes
    // at position 8, a request of 5 copies 2, and a read at the end copies nothing yet still
    // answers kResultOk.
    const auto count = (int32) juce::jlimit ((int64) 0, available, (int64) juce::jmax (0, numBytes));

    if (count > 0)
        std::memcpy (buffer, static_cast<const char*> (bytes.getData()) + position, (size_t) count);

    position += count;

    if (numBytesRead != nullptr)
        *numBytesRead = count;

    return kResultOk;
}

tresult PLUGIN_API CheckedStateStream::write (void*, int32, int32* numBytesWritten)
{
    if (numBytesWritten != nullptr)
        *numBytesWritten = 0;

    return kResultFalse;
}

tresult PLUGIN_API CheckedStateStream::seek (int64 offset, int32 mode, int64* result)
{
    const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position
                                           : mode == kIBSeekEnd   ? (int64) bytes.getSize()
                                                                  : -1;

    if (base < 0)
        return kInvalidArgument;

    // A target outside the bytes is clamped, not refused: with 10 bytes, seeking 5 on from
    // position 8 lands at 10, and seeking before the start lands at 0.
    position = juce::jlimit ((int64) 0, (int64) bytes.getSize(), base + offset);

    if (result != nullptr)
        *result = position;

    return kResultOk;
}

tresult PLUGIN_API CheckedStateStream::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;

    *pos = position;
    return kResultOk;
}

tresult PLUGIN_API CheckedStateStream::getStreamSize (int64& size)
{
    size = (int64) bytes.getSize();
    return kResultOk;
}

bool readWholeStream (IBStream& stream, juce::MemoryBlock& bytes)
{
    if (stream.seek (0, IBStream::kIBSeekSet, nullptr) != kResultOk)
        return false;

    constexpr int32 portion = 4096;
    char buffer[portion];
    juce::MemoryOutputStream out (bytes, false);

    for (;;)
    {
        int32 numRead = 0;
        const auto result = stream.read (buffer, portion, &numRead);

        // A count beyond the buffer cannot describe what was copied into it, so the whole read
        // fails.
        if (numRead > portion)
            return false;

        if (numRead > 0)
        {
            if (out.getDataSize() + (size_t) numRead > Vst3StateCheck::maxStateSize)
                return false;

            out.write (buffer, (size_t) numRead);
        }

        // A failing answer still keeps the bytes it delivered; the loop stops there or at the
        // first empty read.
        if (result != kResultOk || numRead <= 0)
            break;
    }

    out.flush();
    bytes.setSize (out.getDataSize());
    return true;
}
} // namespace OrvaneVst3
