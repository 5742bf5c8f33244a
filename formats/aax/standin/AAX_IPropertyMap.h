#pragma once

// Stand-in: a component descriptor's property map. Not the vendor's SDK.

#include "AAX_Properties.h"

/** The properties of one process procedure, added one by one. */
class AAX_IPropertyMap
{
public:
    virtual ~AAX_IPropertyMap() = default;

    /** Adds (or replaces) a property. */
    virtual AAX_Result AddProperty (AAX_EProperty property, AAX_CPropertyValue value) = 0;
};
