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

/** Makes one allocation on this thread fail while it lives: the n-th call of operator new on this
    thread after construction (1 for the first) throws std::bad_alloc, as when memory runs out;
    every other one succeeds. Also in a plug-in the program loads, whose operator new is the
    program's. Needs the same program set-up as ThreadAllocationCounter. */
class ThreadAllocationFailure
{
public:
    explicit ThreadAllocationFailure (int n) noexcept;
    ~ThreadAllocationFailure();

    /** Whether the failing allocation was reached. */
    bool happened() const noexcept;
};
