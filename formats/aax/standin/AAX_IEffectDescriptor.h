#pragma once

// Stand-in: the descriptor of one effect. Not the vendor's SDK.

#include "AAX_Callbacks.h"
#include "AAX_IComponentDescriptor.h"

/** Describes one effect: its names, category, resources, creation functions and components. */
class AAX_IEffectDescriptor
{
public:
    virtual ~AAX_IEffectDescriptor() = default;

    /** Adds a name (hosts pick the one that fits their display). */
    virtual AAX_Result AddName (const char* name) = 0;

    /** Adds a plug-in category. */
    virtual AAX_Result AddCategory (std::uint32_t category) = 0;

    /** Adds a resource file of a type. */
    virtual AAX_Result AddResourceInfo (std::uint32_t resourceType, const char* fileName) = 0;

    /** Adds a creation function by ID. */
    virtual AAX_Result AddProcPtr (AAX_CProcPtr function, std::int32_t procPtrID) = 0;

    /** A new component descriptor owned by the host (null when the host gives none). */
    virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;

    /** Adds a filled component descriptor. */
    virtual AAX_Result AddComponent (AAX_IComponentDescriptor* component) = 0;
};
