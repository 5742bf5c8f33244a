#pragma once

// Stand-in: the host's side of one effect instance. Not the vendor's SDK.

#include "AAX_Types.h"

/** What an effect instance asks of and tells its host. */
class AAX_IController
{
public:
    virtual ~AAX_IController() = default;

    /** The host's sample rate. */
    virtual AAX_Result GetSampleRate (float* sampleRate) const = 0;

    /** The stem format of the instance's input (left as it is when the host has none). */
    virtual AAX_Result GetInputStemFormat (AAX_EStemFormat* stem) const = 0;

    /** The stem format of the instance's output (left as it is when the host has none). */
    virtual AAX_Result GetOutputStemFormat (AAX_EStemFormat* stem) const = 0;

    /** Reports the latency of the signal path in samples. */
    virtual AAX_Result SetSignalLatency (std::int32_t samples) = 0;

    /** Posts a packet to a data-in port or private-data field of the instance's context: the host
        copies it into the field for the following algorithm calls. */
    virtual AAX_Result PostPacket (AAX_CFieldIndex field, const void* data, std::uint32_t sizeInBytes) = 0;
};
