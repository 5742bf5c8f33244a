#pragma once

#include "standin/AAX_Types.h"

/** The host's calls into the plug-in never see an exception: a call whose work throws inside the
    plug-in answers this instead. */
namespace AAXCallGuard
{
/** The answer of a call whose work threw inside the plug-in. */
constexpr AAX_Result callFailed = -1;
} // namespace AAXCallGuard
