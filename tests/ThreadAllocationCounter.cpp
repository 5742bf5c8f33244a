// Every allocation of our code and of the framework's passes through here: the program is linked
// with the C allocation functions wrapped (see CMakeLists.txt) and replaces operator new, which
// can also be made to fail once.

#include "ThreadAllocationCounter.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>

// With the allocation functions wrapped at link time, each __real_ name below reaches the C
// library's own function, while the program's calls of malloc and its relatives reach the __wrap_
// functions further down.
extern "C"
{
    void* __real_malloc (size_t);
    void* __real_calloc (size_t, size_t);
    void* __real_realloc (void*, size_t);
    void* __real_aligned_alloc (size_t, size_t);
    int __real_posix_memalign (void**, size_t, size_t);
}

namespace
{
// Both are per thread, so allocations on other threads never reach a counter; counting stays off
// until a ThreadAllocationCounter is made on this thread.
thread_local bool counting = false;
thread_local int allocations = 0;

/** Calls of operator new until the failing one (0: none fails), and whether it came. */
thread_local int newCallsToFailure = 0;
thread_local bool failureHappened = false;

// Counting happens only here, in the C wrappers; operator new allocates through std::malloc or
// posix_memalign, so each new is counted once, by the wrapper it reaches.
void note() noexcept
{
    if (counting)
        ++allocations;
}

/** Whether this call of operator new is the one to fail. */
bool failsNow() noexcept
{
    // A countdown: with n = 3, the first two calls take it to 2 and 1 and return false, the third
    // takes it to 0 and fails; from then on it stays 0, so no later call fails.
    if (newCallsToFailure == 0 || --newCallsToFailure != 0)
        return false;

    failureHappened = true;
    return true;
}
} // namespace

// The count is reset before counting starts, so the counter sees only what follows its
// construction.
ThreadAllocationCounter::ThreadAllocationCounter() noexcept
{
    allocations = 0;
    counting = true;
}

ThreadAllocationCounter::~ThreadAllocationCounter()
{
    counting = false;
}

int ThreadAllocationCounter::count() const noexcept
{
    return allocations;
}

// Arms the countdown and clears the flag, so happened() reports only this failure.
ThreadAllocationFailure::ThreadAllocationFailure (int n) noexcept
{
    newCallsToFailure = n;
    failureHappened = false;
}

ThreadAllocationFailure::~ThreadAllocationFailure()
{
    // Disarms a failure that was not reached, so code after this scope never fails; the flag is
    // left for happened().
    newCallsToFailure = 0;
}

bool ThreadAllocationFailure::happened() const noexcept
{
    return failureHappened;
}

extern "C"
{
    // Each wrapper counts one call and forwards it unchanged; realloc counts even when it shrinks
    // or frees.
    void* __wrap_malloc (size_t size)
    {
        note();
        return __real_malloc (size);
    }
    void* __wrap_calloc (size_t n, size_t size)
    {
        note();
        return __real_calloc (n, size);
    }
    void* __wrap_realloc (void* p, size_t size)
    {
        note();
        return __real_realloc (p, size);
    }
    void* __wrap_aligned_alloc (size_t a, size_t size)
    {
        note();
        return __real_aligned_alloc (a, size);
    }
    int __wrap_posix_memalign (void** p, size_t a, size_t size)
    {
        note();
        return __real_posix_memalign (p, a, size);
    }
}

// The injected failure is checked before any memory is taken, so nothing leaks when it throws; a
// size of 0 is asked as 1 so that the result is a distinct pointer.
void* operator new (std::size_t size)
{
    if (failsNow())
        throw std::bad_alloc();

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

// Array new goes through plain new and can fail on the countdown too; the nothrow forms call
// malloc directly, so they are counted but never made to fail.
void* operator new[] (std::size_t size) { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
// All forms free with std::free, which matches both malloc and posix_memalign.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

// posix_memalign needs an alignment that is a multiple of sizeof (void*), hence the max: an
// alignment of 4 on a 64-bit build is asked as 8.
void* operator new (std::size_t size, std::align_val_t alignment)
{
    if (failsNow())
        throw std::bad_alloc();

    void* p = nullptr;

    if (posix_memalign (&p, std::max ((std::size_t) alignment, sizeof (void*)), size == 0 ? 1 : size) == 0)
        return p;

    throw std::bad_alloc();
}

void* operator new[] (std::size_t size, std::align_val_t alignment) { return operator new (size, alignment); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
