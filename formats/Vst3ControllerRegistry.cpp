/*
 * Keeps a mutex-guarded list of hand-over numbers and objects; hold finds a number's object and
 * takes a reference to it while the lock keeps remove from running.
 */
#include "Vst3ControllerRegistry.h"

#include <algorithm>

namespace OrvaneVst3
{
ControllerRegistry& ControllerRegistry::instance()
{
    static ControllerRegistry registry;
    return registry;
}

void ControllerRegistry::add (int64 handOverNumber, FUnknown* object)
{
    const std::lock_guard<std::mutex> guard (lock);
    // No check for duplicates: a number added twice stays listed until removed twice, and remove
    // and hold each act on its first entry.
    entries.push_back ({ handOverNumber, object });
}

void ControllerRegistry::remove (int64 handOverNumber)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = std::find_if (entries.begin(), entries.end(), [&] (const Entry& e)
                                     { return e.handOverNumber == handOverNumber; });

    if (found != entries.end())
        entries.erase (found);
}

Held<FUnknown> ControllerRegistry::hold (int64 handOverNumber)
{
    // The reference is taken under the lock: an entry is removed before its object can go.
    const std::lock_guard<std::mutex> guard (lock);

    for (const auto& entry : entries)
    {
        if (entry.handOverNumber == handOverNumber)
        {
            entry.object->addRef();
            return Held<FUnknown> (entry.object);
        }
    }

    return {};
}
} // namespace OrvaneVst3
