#pragma once

// Stand-in: the collection of effects a plug-in describes when the host loads it. Not the
// vendor's SDK.

#include "AAX_IEffectDescriptor.h"

/** The plug-in's description: its effects and its package. */
class AAX_ICollection
{
public:
    virtual ~AAX_ICollection() = default;

    /** A new effect descriptor owned by the host (null when the host gives none). */
    virtual AAX_IEffectDescriptor* NewDescriptor() = 0;

    /** Adds a filled effect descriptor under an effect identifier. */
    virtual AAX_Result AddEffect (const char* effectID, AAX_IEffectDescriptor* descriptor) = 0;

    /** Sets the manufacturer's name. */
    virtual AAX_Result SetManufacturerName (const char* name) = 0;

    /** Adds a package name. */
    virtual AAX_Result AddPackageName (const char* name) = 0;

    /** Sets the package version. */
    virtual AAX_Result SetPackageVersion (std::uint32_t version) = 0;
};
