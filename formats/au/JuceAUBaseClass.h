#pragma once

#include "standin/AUBase.h"
#include "standin/AUMIDIBase.h"

#include <atomic>

/**
    The base of the plug-in's Audio Unit: a unit with any number of input elements (the main input
    and the side chain), which therefore keeps the bypass flag that an effect-only base would
    otherwise keep.
*/
class JuceAUBaseClass : public AUBase, public AUMIDIBase
{
public:
    /** A unit with the given numbers of input and output elements. */
    JuceAUBaseClass (AudioComponentInstance component, UInt32 numInputElements, UInt32 numOutputElements)
        : AUBase (component, numInputElements, numOutputElements, 0), AUMIDIBase (this)
    {
    }

    /** Stores the host's bypass state. */
    void SetBypassEffect (bool shouldBypass) noexcept { bypassed.store (shouldBypass); }

    /** The host's bypass state (read by the render thread). */
    bool ShouldBypassEffect() const noexcept { return bypassed.load(); }

private:
    std::atomic<bool> bypassed { false };
};
