#pragma once

// Stand-in: a block of saved state exchanged with the host. Not the vendor's SDK.

#include "AAX_Types.h"

/** A chunk: its ID and a buffer of a size in bytes owned by the host. */
struct AAX_SPlugInChunk
{
    AAX_CTypeID chunkID = 0;
    std::uint32_t size = 0;
    unsigned char* data = nullptr;
};
