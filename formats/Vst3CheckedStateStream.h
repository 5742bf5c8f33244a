#pragma once

// The state a host hands the audio component, read whole and checked before the framework reads
// it: the reading of the host's stream, and the read-only stream over the bytes that were checked.

#include "Vst3ObjectBase.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wunused-parameter", "-Wshadow", "-Wextra-semi")
#include <pluginterfaces/base/ibstream.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace OrvaneVst3
{
/** A read-only stream over bytes already read and checked. */
class CheckedStateStream final : public IBStream,
                                 public ISizeableStream
{
public:
    /** A stream at the start of these bytes. */
    explicit CheckedStateStream (juce::MemoryBlock bytesToRead);
    virtual ~CheckedStateStream() = default;

    uint32 PLUGIN_API addRef() override { return references.addReference(); }
    uint32 PLUGIN_API release() override { return references.releaseReference (this); }
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override;

    /** Reads on from the position; never more than there is. */
    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override;
    /** Refused: the stream is read-only. */
    tresult PLUGIN_API write (void*, int32, int32* numBytesWritten) override;
    /** Moves the position, kept within the bytes. */
    tresult PLUGIN_API seek (int64 offset, int32 mode, int64* result) override;
    /** The position. */
    tresult PLUGIN_API tell (int64* pos) override;
    /** The number of bytes. */
    tresult PLUGIN_API getStreamSize (int64& size) override;
    /** Refused: the stream is read-only. */
    tresult PLUGIN_API setStreamSize (int64) override { return kResultFalse; }

private:
    RefCounted<CheckedStateStream> references;
    juce::MemoryBlock bytes;
    int64 position = 0;
};

/** Reads a host's stream from its start; false when it cannot be read or holds more than any
    state. */
bool readWholeStream (IBStream& stream, juce::MemoryBlock& bytes);
} // namespace OrvaneVst3
