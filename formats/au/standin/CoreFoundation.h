#pragma once

// Stand-in for the CoreFoundation strings and arrays the Audio Unit adapter hands to hosts:
// reference-counted, immutable, UTF-8. Written for this project; not the vendor's header.

#include "CoreAudioTypes.h"

#include <cstddef>

using CFIndex = long;
using CFTypeRef = const void*;
using CFStringEncoding = UInt32;

struct __CFString;
struct __CFArray;
struct __CFAllocator;
using CFStringRef = const __CFString*;
using CFArrayRef = const __CFArray*;
using CFAllocatorRef = const __CFAllocator*;

constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;
constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;

/** How an array treats its values; the stand-in knows only retaining CF objects. */
struct CFArrayCallBacks
{
    CFIndex version;
};

extern const CFArrayCallBacks kCFTypeArrayCallBacks;

/** A new string (retain count 1) from a null-terminated text; null for a null text. */
CFStringRef CFStringCreateWithCString (CFAllocatorRef allocator, const char* text, CFStringEncoding encoding);

/** The string's null-terminated UTF-8 text, valid while the string lives. */
const char* CFStringGetCStringPtr (CFStringRef string, CFStringEncoding encoding);

/** A new array (retain count 1) holding and retaining the given objects. */
CFArrayRef CFArrayCreate (CFAllocatorRef allocator, const void** values, CFIndex numValues, const CFArrayCallBacks* callBacks);

/** Number of values in an array. */
CFIndex CFArrayGetCount (CFArrayRef array);

/** The value at an index, not retained; null outside the array. */
const void* CFArrayGetValueAtIndex (CFArrayRef array, CFIndex index);

/** Adds one reference to an object and returns it. */
CFTypeRef CFRetain (CFTypeRef object);

/** Drops one reference; the last one deletes the object (and releases an array's values). */
void CFRelease (CFTypeRef object);

/** The current number of references to an object. */
CFIndex CFGetRetainCount (CFTypeRef object);
