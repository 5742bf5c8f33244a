#pragma once

// What every object of the VST 3 entry layer shares: the SDK's base interfaces, the comparison of
// interface IDs, the reference count and the holding of another object's reference.

#include <juce_core/juce_core.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wunused-parameter", "-Wshadow", "-Wextra-semi")
#include <pluginterfaces/base/funknown.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <atomic>
#include <cstring>
#include <utility>

namespace OrvaneVst3
{
using namespace Steinberg;

/** Whether two interface or class IDs are the same; false when either is missing. */
inline bool sameId (const void* a, const void* b) noexcept
{
    return a != nullptr && b != nullptr && std::memcmp (a, b, sizeof (TUID)) == 0;
}

/** An object's interface by its ID, holding a reference of its own; null when it is not offered. */
template <typename Interface>
Interface* interfaceOf (FUnknown& object, const TUID iid)
{
    void* found = nullptr;
    return object.queryInterface (iid, &found) == kResultOk ? static_cast<Interface*> (found) : nullptr;
}

/** Reference counting for the objects of this layer: starts at one, deletes the object at zero. */
template <typename Object>
struct RefCounted
{
    std::atomic<uint32> refCount { 1 };

    /** Adds a reference; the new count. */
    uint32 addReference() noexcept { return ++refCount; }

    /** Removes a reference, deleting the object at zero; the new count. */
    uint32 releaseReference (Object* self) noexcept
    {
        const auto remaining = --refCount;

        if (remaining == 0)
            delete self;

        return remaining;
    }
};

/** One reference to an object, released when the holder goes (also when an exception leaves the
    scope that holds it); empty when given null. */
template <typename Interface>
class Held
{
public:
    Held() = default;
    explicit Held (Interface* referenced) noexcept : object (referenced) {}
    Held (Held&& other) noexcept : object (std::exchange (other.object, nullptr)) {}
    Held& operator= (Held&&) = delete;

    ~Held()
    {
        if (object != nullptr)
            object->release();
    }

    Interface* get() const noexcept { return object; }
    Interface* operator->() const noexcept { return object; }
    Interface& operator*() const noexcept { return *object; }

    /** Whether an object is held. */
    explicit operator bool() const noexcept { return object != nullptr; }

private:
    Interface* object = nullptr;
};
} // namespace OrvaneVst3
