#pragma once

// The edit controllers this module's factory created and that are still alive, as the framework
// names them in the message that hands an edit controller to its audio component.

#include "Vst3ObjectBase.h"

#include <mutex>
#include <vector>

namespace OrvaneVst3
{
/** The module's register of its live edit controllers: each entry is the number the framework
    writes into its hand-over message for that controller, with the object to hold while a
    hand-over naming it is delivered. Thread-safe; never used on the audio thread. */
class ControllerRegistry
{
public:
    /** The module's register. */
    static ControllerRegistry& instance();

    /** Records a controller by its hand-over number; `object` must stay alive until remove. */
    void add (int64 handOverNumber, FUnknown* object);

    /** Forgets a controller (before the object goes). */
    void remove (int64 handOverNumber);

    /** Holds the controller a hand-over number names, if it is one of this module's live ones;
        empty when the number names no live controller of this module. */
    Held<FUnknown> hold (int64 handOverNumber);

private:
    struct Entry
    {
        int64 handOverNumber;
        FUnknown* object;
    };

    std::mutex lock;
    std::vector<Entry> entries;
};
} // namespace OrvaneVst3
