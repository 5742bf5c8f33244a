#pragma once

/** Counts the heap allocations made on this thread while it lives. A test program that uses it
    compiles ThreadAllocationCounter.cpp and links with the C allocation functions wrapped
    (orvane_count_allocations in tests/CMakeLists.txt): that file replaces operator new and wraps
    malloc and its relatives, so every allocation of our code and of the framework's is seen. */
class ThreadAllocationCounter
{
public:
    ThreadAllocationCounter() noexcept;
    ~ThreadAllocationCounter();

    /** Allocations on this thread since construction. */
    int count() const noexcept;
};
