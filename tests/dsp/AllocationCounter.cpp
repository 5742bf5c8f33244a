#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// The program's replacement of the global allocation functions: plain malloc and free with a
// count. Every ordinary form of new and delete is replaced, so that memory never passes between
// this pair and the library's (or a sanitizer's) own.

namespace
{
    std::atomic<std::int64_t> newCalls { 0 };

    void* allocate (std::size_t size)
    {
        newCalls.fetch_add (1, std::memory_order_relaxed);

        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    void* allocateNoThrow (std::size_t size) noexcept
    {
        newCalls.fetch_add (1, std::memory_order_relaxed);
        return std::malloc (size == 0 ? 1 : size);
    }
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }

AllocationCounter::AllocationCounter() noexcept
    : start (newCalls.load (std::memory_order_relaxed))
{
}

std::int64_t AllocationCounter::allocations() const noexcept
{
    return newCalls.load (std::memory_order_relaxed) - start;
}
