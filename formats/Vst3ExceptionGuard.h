#pragma once

// No exception leaves the plug-in through a VST 3 entry point: every call this layer passes to
// the framework runs inside one of these, which turn an exception into an answer.

#include "Vst3ObjectBase.h"

#include <type_traits>

namespace OrvaneVst3
{
/** Runs a call; its answer, or `onException` when the call throws. */
template <typename Call>
std::invoke_result_t<Call> answerOrFallBack (std::invoke_result_t<Call> onException, Call&& call) noexcept
{
    try
    {
        return call();
    }
    catch (...)
    {
        return onException;
    }
}

/** Runs a call that answers with a result code; kInternalError when it throws. */
template <typename Call>
tresult guardedCall (Call&& call) noexcept
{
    return answerOrFallBack<Call> (kInternalError, std::forward<Call> (call));
}
} // namespace OrvaneVst3
