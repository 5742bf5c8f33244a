#pragma once

// Stand-in for the AAX interfaces the adapter calls: the basic types, result codes and
// identifiers. Our own declarations for building and testing the adapter on Linux; this is not
// the vendor's SDK.

#include <cstdint>

/** Result of every call: 0 for success, a negative error code otherwise. */
using AAX_Result = std::int32_t;

enum : AAX_Result
{
    AAX_SUCCESS = 0,
    AAX_ERROR_NULL_OBJECT = -20004, ///< an object the call needed is missing
    AAX_ERROR_INVALID_PARAMETER_ID = -20001, ///< no parameter with that ID
    AAX_ERROR_INVALID_CHUNK_ID = -20007, ///< no chunk with that ID
    AAX_ERROR_INCORRECT_CHUNK_SIZE = -20008 ///< a chunk buffer of the wrong size
};

/** A four-character code as a 32-bit number, the first character in the most significant byte. */
using AAX_CTypeID = std::uint32_t;

/** The index of a field in an algorithm's context. */
using AAX_CFieldIndex = std::int32_t;

/** The value of a descriptor property. */
using AAX_CPropertyValue = std::int32_t;

/** A parameter's ID text. */
using AAX_CParamID = const char*;

/** A channel layout: (layout index << 16) | channel count. */
using AAX_EStemFormat = std::int32_t;

/** Composes a stem format from a layout index and a channel count. */
constexpr AAX_EStemFormat AAX_STEM_FORMAT (std::int32_t layoutIndex, std::int32_t channels) noexcept
{
    return (AAX_EStemFormat) (((std::uint32_t) layoutIndex << 16) | ((std::uint32_t) channels & 0xffffu));
}

/** The stem of no channels at all. */
constexpr AAX_EStemFormat AAX_eStemFormat_None = AAX_STEM_FORMAT (-100, 0);

/** Plug-in categories. */
enum : std::uint32_t
{
    AAX_ePlugInCategory_Dynamics = 2
};

/** Resource types of an effect descriptor. */
enum : std::uint32_t
{
    AAX_eResourceType_PageTable = 1
};

/** IDs of the creation functions an effect descriptor carries. */
enum : std::int32_t
{
    kAAX_ProcPtrID_Create_EffectParameters = 0,
    kAAX_ProcPtrID_Create_EffectGUI = 1
};

/** Host notifications sent to an effect. */
enum : AAX_CTypeID
{
    AAX_eNotificationEvent_EnteringOfflineMode = 0x41586f66, ///< 'AXof'
    AAX_eNotificationEvent_ExitingOfflineMode = 0x41586f78, ///< 'AXox'
    AAX_eNotificationEvent_SideChainBeingConnected = 0x41587363, ///< 'AXsc'
    AAX_eNotificationEvent_SideChainBeingDisconnected = 0x41587364 ///< 'AXsd'
};
