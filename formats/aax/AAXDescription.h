#pragma once

#include "standin/AAX_ICollection.h"

/** The plug-in's description, asked for by the AAX library's registration entry points when a host
    loads the plug-in: one effect with a component descriptor per channel configuration (stereo,
    then mono), each with a side-chain input. 0 on success; -20004 when the host gives no effect
    descriptor. */
extern "C" __attribute__ ((visibility ("default"))) AAX_Result GetEffectDescriptions (AAX_ICollection* collection);

namespace AAXClasses
{
/** Fills the component descriptor of one channel configuration: the context fields, the property
    map (codes, stems, plug-in IDs) and the native algorithm callback. */
void createDescriptor (AAX_IComponentDescriptor& descriptor, int configIndex, int numInputs, int numOutputs);
} // namespace AAXClasses
