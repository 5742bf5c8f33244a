#pragma once

// Stand-in: the function types an effect hands to the host. Not the vendor's SDK.

#include "AAX_Types.h"

/** The native algorithm callback: runs every instance context from begin up to (not including)
    end. Each context is an array of field pointers in field-index order. */
using AAX_CProcessProc = void (*) (void* const instancesBegin[], const void* instancesEnd);

/** An instance-initialisation callback of a process procedure. */
using AAX_CInitProc = AAX_Result (*) (const void* instance, std::int32_t action);

/** A background callback of a process procedure. */
using AAX_CBackgroundProc = AAX_Result (*)();

/** A creation function of an effect descriptor, stored without its type; the host casts it back
    by its ID (see kAAX_ProcPtrID_Create_EffectParameters). */
using AAX_CProcPtr = void (*)();
