#pragma once

// Stand-in for the few CoreAudio types the Audio Unit adapter uses: plain numbers, status codes,
// buffer lists, stream format records and time stamps. Written for this project; not the
// vendor's header.

#include <cstdint>

using UInt8 = std::uint8_t;
using SInt16 = std::int16_t;
using UInt32 = std::uint32_t;
using SInt32 = std::int32_t;
using UInt64 = std::uint64_t;
using Float32 = float;
using Float64 = double;
using Boolean = unsigned char;
using OSStatus = SInt32;

/** Success. */
constexpr OSStatus noErr = 0;

/** A parameter of a call is unusable (a null or malformed buffer list). */
constexpr OSStatus kAudio_ParamError = -50;

/** Packs four characters with the first in the most significant byte. */
constexpr UInt32 fourCharCode (const char (&code)[5]) noexcept
{
    return ((UInt32) (unsigned char) code[0] << 24) | ((UInt32) (unsigned char) code[1] << 16)
           | ((UInt32) (unsigned char) code[2] << 8) | (UInt32) (unsigned char) code[3];
}

/** One buffer of a buffer list: one channel, or several interleaved. */
struct AudioBuffer
{
    UInt32 mNumberChannels;
    UInt32 mDataByteSize;
    void* mData;
};

/** A list of buffers; the record is allocated with room for mNumberBuffers entries. */
struct AudioBufferList
{
    UInt32 mNumberBuffers;
    AudioBuffer mBuffers[1];
};

/** Describes the samples of a stream. */
struct AudioStreamBasicDescription
{
    Float64 mSampleRate;
    UInt32 mFormatID;
    UInt32 mFormatFlags;
    UInt32 mBytesPerPacket;
    UInt32 mFramesPerPacket;
    UInt32 mBytesPerFrame;
    UInt32 mChannelsPerFrame;
    UInt32 mBitsPerChannel;
    UInt32 mReserved;
};

constexpr UInt32 kAudioFormatLinearPCM = fourCharCode ("lpcm");

enum : UInt32
{
    kAudioFormatFlagIsFloat = 1u << 0,
    kAudioFormatFlagIsBigEndian = 1u << 1,
    kAudioFormatFlagIsPacked = 1u << 3,
    kAudioFormatFlagIsNonInterleaved = 1u << 5,
    kAudioFormatFlagsNativeFloatPacked = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked
};

/** The time of a render call. */
struct AudioTimeStamp
{
    Float64 mSampleTime;
    UInt64 mHostTime;
    Float64 mRateScalar;
    UInt64 mWordClockTime;
    UInt32 mFlags;
    UInt32 mReserved;
};

enum : UInt32
{
    kAudioTimeStampSampleTimeValid = 1u << 0,
    kAudioTimeStampHostTimeValid = 1u << 1
};
