/*
 * Implements the parameter store of an element and the buffer handling of inputs and outputs. An
 * element keeps parameters in a dense vector once UseIndexedParameters is called, and in a map
 * keyed by ID otherwise. An I/O element owns a block of samples and a byte block laid out as an
 * AudioBufferList. AllocateBuffer sizes both, PrepareBuffer points the list into the samples for
 * one render and makes it current, and GetBufferList hands the current list to the unit. An output
 * takes the host's list in SetBufferList, while an input's PullInput fills its own list from a
 * connected unit or a host callback and then checks its shape.
 */
#include "AUElement.h"

#include "AudioUnitAPI.h"

#include <cstring>

namespace
{
// The default format of every input and output: 44.1 kHz stereo, 32-bit float, non-interleaved.
AudioStreamBasicDescription defaultFormat() noexcept
{
    // Value-initialised, so every field not set below is zero.
    AudioStreamBasicDescription f {};
    f.mSampleRate = 44100.0;
    f.mFormatID = kAudioFormatLinearPCM;
    // Non-interleaved, so NumberBuffers gives two buffers of one channel each, and the 4-byte
    // frame and packet sizes describe one channel's sample.
    f.mFormatFlags = kAudioFormatFlagsNativeFloatPacked | kAudioFormatFlagIsNonInterleaved;
    f.mBytesPerPacket = 4;
    f.mFramesPerPacket = 1;
    f.mBytesPerFrame = 4;
    f.mChannelsPerFrame = 2;
    f.mBitsPerChannel = 32;
    return f;
}
} // namespace

//==============================================================================
void AUElement::UseIndexedParameters (UInt32 count)
{
    // Switching modes drops any values stored by ID, and calling this again resets every indexed
    // value to 0.
    indexed = true;
    indexedParameters.assign (count, 0.0f);
    parametersByID.clear();
}

AudioUnitParameterValue AUElement::GetParameter (AudioUnitParameterID id) const
{
    if (indexed)
    {
        if (id < indexedParameters.size())
            return indexedParameters[id];
    }
    else if (const auto found = parametersByID.find (id); found != parametersByID.end())
    {
        return found->second;
    }

    // Reached for an index past the vector or an ID missing from the map; the unit's entry points
    // turn the thrown status into a returned one.
    throw (OSStatus) kAudioUnitErr_InvalidParameter;
}

void AUElement::SetParameter (AudioUnitParameterID id, AudioUnitParameterValue value)
{
    if (! indexed)
    {
        // By-ID mode accepts any ID and creates its entry, so after SetParameter (7, x),
        // GetParameter (7) succeeds.
        parametersByID[id] = value;
        return;
    }

    // For example, a count of 3 accepts IDs 0 to 2, while ID 3 throws and leaves every value
    // unchanged.
    if (id >= indexedParameters.size())
        throw (OSStatus) kAudioUnitErr_InvalidParameter;

    indexedParameters[id] = value;
}

//==============================================================================
AUIOElement::AUIOElement (AUBase& audioUnit)
    : AUElement (audioUnit), format (defaultFormat())
{
}

OSStatus AUIOElement::SetStreamFormat (const AudioStreamBasicDescription& newFormat)
{
    // Buffers are not resized here; the sizes from the last AllocateBuffer stay until it is called
    // again.
    format = newFormat;
    return noErr;
}

AudioBufferList& AUIOElement::GetBufferList() const
{
    // current is null until PrepareBuffer or SetBufferList succeeds, and again after
    // AllocateBuffer, DeallocateBuffer, ClearBufferList or a failed check.
    if (current == nullptr)
        throw (OSStatus) - 1;

    return *current;
}

void AUIOElement::AllocateBuffer (UInt32 maxFrames)
{
    const auto buffers = NumberBuffers();
    // One float per channel per frame, whatever the layout: 512 frames of stereo take 1024 floats.
    samples.assign ((size_t) maxFrames * format.mChannelsPerFrame, 0.0f);
    // The header's size plus one AudioBuffer per buffer leaves room for every entry PrepareBuffer
    // writes.
    ownList.assign (sizeof (AudioBufferList) + sizeof (AudioBuffer) * buffers, 0);
    allocatedFrames = maxFrames;
    // Any earlier list pointed into the replaced storage, so it is dropped.
    current = nullptr;
}

void AUIOElement::DeallocateBuffer()
{
    samples = {};
    // With ownList empty, PrepareBuffer returns null until AllocateBuffer runs again.
    ownList = {};
    allocatedFrames = 0;
    current = nullptr;
}

AudioBufferList* AUIOElement::PrepareBuffer (UInt32 nFrames) noexcept
{
    // A list can be prepared for fewer frames than were allocated, never for more.
    if (ownList.empty() || nFrames > allocatedFrames)
        return nullptr;

    auto* list = reinterpret_cast<AudioBufferList*> (ownList.data());
    const auto buffers = NumberBuffers();
    const auto channelsPerBuffer = IsInterleaved() ? format.mChannelsPerFrame : 1u;
    list->mNumberBuffers = buffers;

    for (UInt32 b = 0; b < buffers; ++b)
    {
        auto& buffer = list->mBuffers[b];
        buffer.mNumberChannels = channelsPerBuffer;
        // For example, stereo non-interleaved at 256 frames gives each buffer 1 channel and 1024
        // bytes.
        buffer.mDataByteSize = (UInt32) sizeof (float) * channelsPerBuffer * nFrames;
        // The stride uses allocatedFrames rather than nFrames, so each buffer's region stays
        // fixed: with 512 frames allocated, channel 1 starts at float 512.
        buffer.mData = samples.data() + (size_t) b * channelsPerBuffer * allocatedFrames;
    }

    current = list;
    return list;
}

bool AUIOElement::IsValidBufferList (const AudioBufferList& list, UInt32 nFrames) const noexcept
{
    const auto channelsPerBuffer = IsInterleaved() ? format.mChannelsPerFrame : 1u;

    if (list.mNumberBuffers != NumberBuffers())
        return false;

    for (UInt32 b = 0; b < list.mNumberBuffers; ++b)
    {
        const auto& buffer = list.mBuffers[b];

        // Too few bytes fail the check, while extra bytes pass. The product is taken in 64 bits so
        // large frame counts cannot wrap: stereo interleaved at 512 frames needs 4096 bytes.
        if (buffer.mData == nullptr || buffer.mNumberChannels != channelsPerBuffer
            || buffer.mDataByteSize < (UInt64) sizeof (float) * channelsPerBuffer * nFrames)
            return false;
    }

    return true;
}

//==============================================================================
OSStatus AUOutputElement::SetBufferList (AudioBufferList& hostList, UInt32 nFrames) noexcept
{
    // Buffers the host left without data are pointed at the element's own.
    if (hostList.mNumberBuffers == NumberBuffers())
    {
        // When PrepareBuffer gives null (nothing allocated, or too many frames), null buffers stay
        // null and the check below fails.
        if (auto* own = PrepareBuffer (nFrames))
        {
            for (UInt32 b = 0; b < hostList.mNumberBuffers; ++b)
            {
                if (hostList.mBuffers[b].mData == nullptr)
                {
                    // Only empty entries are replaced; buffers the host supplied are kept.
                    hostList.mBuffers[b].mData = own->mBuffers[b].mData;
                    hostList.mBuffers[b].mDataByteSize = own->mBuffers[b].mDataByteSize;
                }
            }
        }
    }

    // Cleared first, so a failed check leaves no list from an earlier render current.
    current = nullptr;

    if (! IsValidBufferList (hostList, nFrames))
        return kAudio_ParamError;

    // This keeps the host's own list, which is valid only for this render.
    current = &hostList;
    return noErr;
}

//==============================================================================
void AUInputElement::SetConnection (const AudioUnitConnection& connection) noexcept
{
    // A null source unit leaves both the callback and the unit null, so IsActive turns false.
    callback.store (nullptr);
    sourceOutput.store (connection.sourceOutputNumber);
    sourceUnit.store (connection.sourceAudioUnit);
}

void AUInputElement::SetInputCallback (AURenderCallback proc, void* refCon) noexcept
{
    // A connection and a callback exclude each other: setting either one clears the other.
    sourceUnit.store (nullptr);

    // A removal leaves the last reference in place: a render that fetched the procedure just
    // before still calls it with its own reference (which the host keeps valid, as it must).
    if (proc != nullptr)
        callbackRefCon.store (refCon);

    callback.store (proc);
}

OSStatus AUInputElement::PullInput (AudioUnitRenderActionFlags& ioActionFlags,
                                    const AudioTimeStamp& inTimeStamp,
                                    AudioUnitElement inElement,
                                    UInt32 nFrames)
{
    // Each source field is loaded once, so a concurrent change cannot switch sources halfway; a
    // connection wins over a callback.
    const auto unit = sourceUnit.load();
    const auto proc = callback.load();
    auto* const refCon = callbackRefCon.load();

    if (unit == nullptr && proc == nullptr)
        return kAudioUnitErr_NoConnection;

    // PrepareBuffer also makes this list current, so GetBufferList returns it after a successful
    // pull.
    auto* list = PrepareBuffer (nFrames);

    if (list == nullptr)
        return kAudioUnitErr_TooManyFramesToProcess;

    // A connection renders the source unit's chosen output, while a callback gets this input's
    // element number as its bus.
    const auto status = unit != nullptr
                            ? AudioUnitRender (unit, &ioActionFlags, &inTimeStamp, sourceOutput.load(), nFrames, list)
                            : proc (refCon, &ioActionFlags, &inTimeStamp, inElement, nFrames, list);

    if (status != noErr)
        return status;

    // The source may point the buffers at samples of its own, but must keep their shape.
    if (! IsValidBufferList (*list, nFrames))
    {
        // This keeps the unit from reading the malformed list through GetBufferList.
        current = nullptr;
        return kAudio_ParamError;
    }

    return noErr;
}
