#pragma once

#include <atomic>

/** Marks the body of a dispatched loop, so that each build compiles its own copy of it. */
#define TQR_ALWAYS_INLINE inline __attribute__ ((always_inline))

#if defined(__x86_64__) || defined(__i386__)
/** Compiles a function for AVX2 (without FMA). Only SimdBuilds uses it. */
#define TQR_TARGET_AVX2 __attribute__ ((target ("avx2")))
#else
// Elsewhere the "AVX2" build is a second copy of the baseline, and never chosen.
#define TQR_TARGET_AVX2
#endif

namespace TQR
{
/** The builds a dispatched loop exists in. */
enum class SimdLevel : int
{
    baseline = 0, ///< SSE2, on every x86-64 host
    avx2 = 1 ///< AVX2 without FMA
};

namespace SimdBuilds
{
    /** The baseline build of a body: the body inlined into a function compiled for SSE2. */
    template <auto body, typename... Args>
    auto baseline (Args... args) noexcept
    {
        return body (args...);
    }

    /** The AVX2 build of a body: the body inlined into a function compiled for AVX2. */
    template <auto body, typename... Args>
    TQR_TARGET_AVX2 auto avx2 (Args... args) noexcept
    {
        return body (args...);
    }

    /** The baseline build of a serial body, without g++'s straight-line vectorisation. */
    template <auto body, typename... Args>
    __attribute__ ((optimize ("no-tree-slp-vectorize"))) auto serialBaseline (Args... args) noexcept
    {
        return body (args...);
    }

    /** The AVX2 build of a serial body, without g++'s straight-line vectorisation. */
    template <auto body, typename... Args>
    TQR_TARGET_AVX2 __attribute__ ((optimize ("no-tree-slp-vectorize"))) auto serialAvx2 (Args... args) noexcept
    {
        return body (args...);
    }
} // namespace SimdBuilds

/**
    Run-time choice between two builds of the core's hottest loops.

    The product is built for baseline x86-64 (SSE2) and must run on any such host. Where the host
    also has AVX2, a loop can run four doubles or eight floats per instruction instead of two or
    four, and every operation has a non-destructive three-operand form. So each of those loops is
    written once, as an always-inline body (TQR_ALWAYS_INLINE), and compiled twice by
    TQR::SimdDispatch::run(), which then picks the build the host runs:

        template <typename T>
        TQR_ALWAYS_INLINE void scaleRow (T* __restrict row, T gain, int n) noexcept { ... }

        TQR::SimdDispatch::run<scaleRow<float>> (row, gain, n);

    A body that needs to know its build (to pick a vector width) comes as two instances,
    run<body<4>, body<8>> (...): the first for the baseline, the second for AVX2. A serial loop
    (each step waiting for the one before) goes through runSerial(), which only differs in
    keeping g++ from packing the loop's scalar variables into vector registers.

    Both builds give the same result, bit for bit: every operation is a correctly rounded IEEE
    operation whichever vector width carries it, sums keep their order (explicit partial sums
    where a loop accumulates), and FMA is never enabled (it would round a * b + c once instead of
    twice). Only where two NaNs meet in one operation may the builds pass on different NaN
    payloads (the compiler orders the operands of a sum as it likes). Tests force each build in
    turn and compare them.

    The level is detected once, while the library is loaded, from the processor's and the
    system's support (AVX2 needs the system to save the wide registers). AVX-512 is never used.
*/
struct SimdDispatch
{
    /** The best level this host supports. */
    static SimdLevel getSupported() noexcept;

    /** The level the dispatched loops run at: the supported one unless setActive() chose a lower
        one. */
    static SimdLevel getActive() noexcept { return (SimdLevel) active.load (std::memory_order_relaxed); }

    /** Makes the dispatched loops run at a level, lowered to what the host supports, and returns
        the level set. For tests and benchmarks that compare the builds; call it only while
        nothing is processed. */
    static SimdLevel setActive (SimdLevel level) noexcept;

    /** Whether the AVX2 builds run: the check every dispatching call makes. */
    static bool useAvx2() noexcept { return active.load (std::memory_order_relaxed) == (int) SimdLevel::avx2; }

    /** Runs a loop body in the build the host runs. Arguments are passed by value: pointers,
        counts and scalars. */
    template <auto body, typename... Args>
    static auto run (Args... args) noexcept
    {
        return useAvx2() ? SimdBuilds::avx2<body> (args...) : SimdBuilds::baseline<body> (args...);
    }

    /** Runs a loop body that comes in a baseline instance and an AVX2 instance. */
    template <auto baselineBody, auto avx2Body, typename... Args>
    static auto run (Args... args) noexcept
    {
        return useAvx2() ? SimdBuilds::avx2<avx2Body> (args...) : SimdBuilds::baseline<baselineBody> (args...);
    }

    /** Runs a serial loop body (one whose steps depend on each other) in the build the host
        runs. Such a loop has nothing to vectorise, and g++'s straight-line vectorisation would
        only pack its scalar state into vector registers and spill them; it is left out. */
    template <auto body, typename... Args>
    static auto runSerial (Args... args) noexcept
    {
        return useAvx2() ? SimdBuilds::serialAvx2<body> (args...) : SimdBuilds::serialBaseline<body> (args...);
    }

private:
    // Baseline until the library's initialisation has detected the host.
    static std::atomic<int> active;
};
} // namespace TQR
