#pragma once

// The heap memory the whole process holds, for tests that measure what an instance keeps: the
// address sanitizer's own count in sanitised builds, the C library's otherwise.

#include <cstddef>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's runtime provides it (GCC installs no header that declares it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

/** Bytes of heap memory in use by the process. */
inline std::size_t heapBytesInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}
