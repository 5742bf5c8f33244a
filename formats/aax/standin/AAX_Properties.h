#pragma once

// Stand-in: the descriptor properties this adapter sets, by their numbers. Not the vendor's SDK.

#include "AAX_Types.h"

/** A property ID of a component descriptor's property map. */
using AAX_EProperty = std::int32_t;

enum : AAX_EProperty
{
    AAX_eProperty_ManufacturerID = 11,
    AAX_eProperty_ProductID = 12,
    AAX_eProperty_PlugInID_Native = 13,
    AAX_eProperty_PlugInID_AudioSuite = 14,
    AAX_eProperty_InputStemFormat = 51,
    AAX_eProperty_OutputStemFormat = 52,
    AAX_eProperty_CanBypass = 60
};
