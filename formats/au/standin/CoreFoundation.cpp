/*
 * Implements reference-counted strings and arrays whose count lives in the shared CFObject base.
 * Every object starts with one reference, CFRetain and CFRelease move that atomic count, and the
 * release that drops the last reference deletes the object. Arrays retain each value when created
 * and release them when they die, so an array keeps its elements alive whatever the caller does
 * with its own references.
 */
#include "CoreFoundation.h"

#include <atomic>
#include <string>
#include <vector>

// Every object starts with the same header, so that retain and release work on any of them.
struct CFObject
{
    virtual ~CFObject() = default;
    std::atomic<CFIndex> references { 1 };
};

struct __CFString final : CFObject
{
    explicit __CFString (const char* t) : text (t) {}
    std::string text;
};

struct __CFArray final : CFObject
{
    std::vector<const void*> values;
};

// CFArrayCreate never reads the callbacks, so every array retains its values whatever record is
// passed.
const CFArrayCallBacks kCFTypeArrayCallBacks { 0 };

namespace
{
// Strings and arrays are single-inheritance objects whose CFObject part starts at their address.
CFObject* objectOf (CFTypeRef object)
{
    return const_cast<CFObject*> (static_cast<const CFObject*> (object));
}
} // namespace

CFStringRef CFStringCreateWithCString (CFAllocatorRef, const char* text, CFStringEncoding)
{
    if (text == nullptr)
        return nullptr;

    // The text is copied into the object, so the caller's buffer may be freed right after; the
    // encoding argument is not read.
    return new __CFString (text);
}

const char* CFStringGetCStringPtr (CFStringRef string, CFStringEncoding)
{
    if (string == nullptr)
        return nullptr;

    return string->text.c_str();
}

CFArrayRef CFArrayCreate (CFAllocatorRef, const void** values, CFIndex numValues, const CFArrayCallBacks*)
{
    auto* array = new __CFArray();

    for (CFIndex i = 0; i < numValues; ++i)
    {
        // Each stored value gets its own reference, which CFRelease gives back when the array's
        // last reference goes.
        CFRetain (values[i]);
        array->values.push_back (values[i]);
    }

    return array;
}

CFIndex CFArrayGetCount (CFArrayRef array)
{
    if (array == nullptr)
        return 0;

    return (CFIndex) array->values.size();
}

const void* CFArrayGetValueAtIndex (CFArrayRef array, CFIndex index)
{
    if (array == nullptr || index < 0 || index >= CFArrayGetCount (array))
        return nullptr;

    return array->values[(size_t) index];
}

CFTypeRef CFRetain (CFTypeRef object)
{
    if (object != nullptr)
        objectOf (object)->references.fetch_add (1);

    return object;
}

void CFRelease (CFTypeRef object)
{
    if (object == nullptr)
        return;

    auto* cfObject = objectOf (object);

    // fetch_sub returns the count before the decrement, so 1 means this call dropped the last
    // reference.
    if (cfObject->references.fetch_sub (1) != 1)
        return;

    if (auto* array = dynamic_cast<__CFArray*> (cfObject))
        for (auto* value : array->values)
            CFRelease (value);

    delete cfObject;
}

CFIndex CFGetRetainCount (CFTypeRef object)
{
    return object != nullptr ? objectOf (object)->references.load() : 0;
}
