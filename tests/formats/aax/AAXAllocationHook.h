#pragma once

/** Counts the heap allocations made on this thread while it lives (the program wraps the C
    allocation functions and replaces operator new; see AAXAllocationHook.cpp). */
class AAXAllocationCounter
{
public:
    AAXAllocationCounter() noexcept;
    ~AAXAllocationCounter();

    /** Allocations on this thread since construction. */
    int count() const noexcept;
};
