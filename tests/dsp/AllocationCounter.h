#pragma once

#include <cstdint>

/**
    Counts the calls of the global operator new made by this test program (all threads), so that
    a test can show that a piece of audio-thread code allocates nothing:

        const AllocationCounter counter;
        process();
        EXPECT_EQ (counter.allocations(), 0);
*/
class AllocationCounter
{
public:
    AllocationCounter() noexcept;

    /** Calls of operator new since construction. */
    std::int64_t allocations() const noexcept;

private:
    std::int64_t start;
};
