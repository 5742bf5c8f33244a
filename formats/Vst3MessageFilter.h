#pragma once

// The messages a host may hand the audio component through its connection point, filtered before
// the framework reads them.

#include "Vst3ObjectBase.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wunused-parameter", "-Wshadow", "-Wextra-semi")
#include <pluginterfaces/vst/ivstmessage.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace OrvaneVst3
{
/** Passes a host's message on to the framework's component only when it is well formed: it has an
    attribute list, and when it carries the framework's edit-controller hand-over (an integer
    holding the controller's address), that integer names an edit controller this module created
    and that is still alive. The framework is handed a copy holding only what it reads, never the
    host's object, so that the message cannot change between the check and the reading. */
class MessageFilter
{
public:
    /** The framework's answer to an accepted message; false for a refused one. A null message
        passes on (the framework ignores it). */
    static tresult forward (Vst::IMessage* message, Vst::IConnectionPoint& framework);

    /** The name of the framework's hand-over message and of its integer attribute. */
    static constexpr const char* handOverId = "JuceVST3EditController";
};
} // namespace OrvaneVst3
