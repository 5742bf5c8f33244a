#pragma once

// Stand-in for the Audio Unit base classes' elements: the parameter store every element has, the
// stream format and buffer list of an input or output, and an input's source (a connection to
// another unit or a render callback) with the pull of its samples. Written for this project; not
// the vendor's code.

#include "AUComponent.h"

#include <atomic>
#include <map>
#include <memory>
#include <vector>

class AUBase;

/** One element of a scope: it stores parameter values (indexed ones in the global scope). */
class AUElement
{
public:
    explicit AUElement (AUBase& audioUnit) noexcept : owner (audioUnit) {}
    virtual ~AUElement() = default;

    /** The unit the element belongs to. */
    AUBase& GetAudioUnit() const noexcept { return owner; }

    /** Makes the element hold parameters 0 ... count - 1, all 0. */
    void UseIndexedParameters (UInt32 count);

    /** A stored parameter value; throws kAudioUnitErr_InvalidParameter for one never stored. */
    AudioUnitParameterValue GetParameter (AudioUnitParameterID id) const;

    /** Stores a parameter value; throws kAudioUnitErr_InvalidParameter for an indexed element's
        ID outside its range. */
    void SetParameter (AudioUnitParameterID id, AudioUnitParameterValue value);

    /** Number of indexed parameters (0 when the element stores them by ID). */
    UInt32 GetNumberOfParameters() const noexcept { return (UInt32) indexedParameters.size(); }

private:
    AUBase& owner;
    bool indexed = false;
    std::vector<AudioUnitParameterValue> indexedParameters;
    std::map<AudioUnitParameterID, AudioUnitParameterValue> parametersByID;
};

/** An input or output element: its stream format and the buffer list of the current render. */
class AUIOElement : public AUElement
{
public:
    explicit AUIOElement (AUBase& audioUnit);

    /** The element's stream format. */
    const AudioStreamBasicDescription& GetStreamFormat() const noexcept { return format; }

    /** Replaces the stream format (the unit checks it first). */
    virtual OSStatus SetStreamFormat (const AudioStreamBasicDescription& newFormat);

    /** Channels per frame of the format. */
    UInt32 NumberChannels() const noexcept { return format.mChannelsPerFrame; }

    /** Whether the format puts all channels in one buffer. */
    bool IsInterleaved() const noexcept { return (format.mFormatFlags & kAudioFormatFlagIsNonInterleaved) == 0; }

    /** The buffer list of the current render; throws -1 when none is set up. */
    AudioBufferList& GetBufferList() const;

    /** Makes the element's own buffers for the format and a number of frames. */
    void AllocateBuffer (UInt32 maxFrames);

    /** Frees the element's own buffers. */
    void DeallocateBuffer();

    /** Points the buffer list at the element's own buffers sized for nFrames; null when no buffer
        was allocated or nFrames exceeds it. */
    AudioBufferList* PrepareBuffer (UInt32 nFrames) noexcept;

    /** Whether a buffer list holds exactly the buffers of the element's format, each with data
        for at least nFrames. */
    bool IsValidBufferList (const AudioBufferList& list, UInt32 nFrames) const noexcept;

protected:
    /** Number of buffers the format has. */
    UInt32 NumberBuffers() const noexcept { return IsInterleaved() ? 1 : format.mChannelsPerFrame; }

    AudioStreamBasicDescription format {};
    AudioBufferList* current = nullptr; // the list of the current render
    std::vector<float> samples; // the element's own buffers
    std::vector<unsigned char> ownList; // an AudioBufferList with one entry per buffer
    UInt32 allocatedFrames = 0;
};

/** An output element: the host's buffer list for the render in progress. */
class AUOutputElement final : public AUIOElement
{
public:
    using AUIOElement::AUIOElement;

    /** Takes the host's buffer list for a render: buffers without data get the element's own.
        Fails with kAudio_ParamError for a list that does not match the format or is too short. */
    OSStatus SetBufferList (AudioBufferList& hostList, UInt32 nFrames) noexcept;

    /** Forgets the host's list after the render. */
    void ClearBufferList() noexcept { current = nullptr; }
};

/** An input element: its source and the pull of its samples. */
class AUInputElement final : public AUIOElement
{
public:
    using AUIOElement::AUIOElement;

    /** Makes another unit's output the source (a null source unit removes it). */
    void SetConnection (const AudioUnitConnection& connection) noexcept;

    /** Makes a host callback the source (a null procedure removes it). */
    void SetInputCallback (AURenderCallback proc, void* refCon) noexcept;

    /** Whether the element has a source: a connection or a render callback. */
    bool IsActive() const noexcept { return sourceUnit.load() != nullptr || callback.load() != nullptr; }

    /** Whether the source is a connection to another unit. */
    bool HasConnection() const noexcept { return sourceUnit.load() != nullptr; }

    /** Fetches nFrames samples from the source into the element's buffer list.
        kAudioUnitErr_NoConnection without a source, kAudio_ParamError when the source leaves a
        buffer list that does not match the format, or the source's own error. */
    OSStatus PullInput (AudioUnitRenderActionFlags& ioActionFlags,
                        const AudioTimeStamp& inTimeStamp,
                        AudioUnitElement inElement,
                        UInt32 nFrames);

private:
    std::atomic<AudioUnit> sourceUnit { nullptr };
    std::atomic<UInt32> sourceOutput { 0 };
    std::atomic<AURenderCallback> callback { nullptr };
    std::atomic<void*> callbackRefCon { nullptr };
};
