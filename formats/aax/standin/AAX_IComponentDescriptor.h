#pragma once

// Stand-in: the descriptor of one algorithm component (one channel configuration). Not the
// vendor's SDK.

#include "AAX_Callbacks.h"
#include "AAX_IPropertyMap.h"

/** Port type of a data-in port whose latest value the algorithm reads. */
enum : std::int32_t
{
    AAX_eDataInPortType_Unbuffered = 1
};

/** Describes the context fields of an algorithm and its process procedure. */
class AAX_IComponentDescriptor
{
public:
    virtual ~AAX_IComponentDescriptor() = default;

    /** Field: the array of input channel pointers. */
    virtual AAX_Result AddAudioIn (AAX_CFieldIndex field) = 0;

    /** Field: the array of output channel pointers. */
    virtual AAX_Result AddAudioOut (AAX_CFieldIndex field) = 0;

    /** Field: a pointer to the block's sample count (32-bit). */
    virtual AAX_Result AddAudioBufferLength (AAX_CFieldIndex field) = 0;

    /** Field: a pointer to a data-in port of a size in bytes, fed by packets the effect posts. */
    virtual AAX_Result AddDataInPort (AAX_CFieldIndex field, std::uint32_t sizeInBytes, std::int32_t portType) = 0;

    /** Field: the side-chain input; a pointer to a 32-bit value that is non-zero while the host
        feeds the side-chain channel (placed right after the main inputs). */
    virtual AAX_Result AddSideChainIn (AAX_CFieldIndex field) = 0;

    /** Field: a pointer to a block of private data of a size in bytes, filled by packets the
        effect posts. */
    virtual AAX_Result AddPrivateData (AAX_CFieldIndex field, std::int32_t sizeInBytes, std::int32_t options) = 0;

    /** A new, empty property map owned by the host (null when the host gives none). */
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;

    /** The native process procedure with its properties. */
    virtual AAX_Result AddProcessProc_Native (AAX_CProcessProc process,
                                              AAX_IPropertyMap* properties,
                                              AAX_CInitProc instanceInit,
                                              AAX_CBackgroundProc background,
                                              std::uint32_t* instanceDataSize) = 0;
};
