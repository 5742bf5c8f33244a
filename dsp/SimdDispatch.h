#pragma once

#include <atomic>

/**
    Run-time choice between two builds of the core's hottest loops.

    The product is built for baseline x86-64 (SSE2) and must run on any such host. Where the host
    also has AVX2, a loop can run four doubles or eight floats per instruction instead of two or
    four, and every operation has a non-destructive three-operand form. So each of those loops is
    written once, as an always-inline body (TQR_ALWAYS_INLINE), and compiled twice:

        namespace
        {
            template <...> TQR_ALWAYS_INLINE void runBody (...) { ... }

            void runBaseline (...) { runBody (...); }
            TQR_TARGET_AVX2 void runAvx2 (...) { runBody (...); }
        }

        if (TQR::SimdDispatch::useAvx2()) runAvx2 (...); else runBaseline (...);

    Both builds give the same result, bit for bit: every operation is a correctly rounded IEEE
    operation whichever vector width carries it, sums keep their order (explicit partial sums
    where a loop accumulates), and FMA is never enabled (it would round a * b + c once instead of
    twice). Tests force each build in turn and compare them.

    The level is detected once, while the library is loaded, from the processor's and the
    system's support (AVX2 needs the system to save the wide registers). AVX-512 is never used.
*/
namespace TQR
{
/** The builds a dispatched loop exists in. */
enum class SimdLevel : int
{
    baseline = 0, ///< SSE2, on every x86-64 host
    avx2 = 1 ///< AVX2 without FMA
};

/** Which build of the dispatched loops runs. */
struct SimdDispatch
{
    /** The best level this host supports. */
    static SimdLevel getSupported() noexcept;

    /** The level the dispatched loops run at: the supported one unless setActive() chose a lower one. */
    static SimdLevel getActive() noexcept { return (SimdLevel) active.load (std::memory_order_relaxed); }

    /** Makes the dispatched loops run at a level, lowered to what the host supports, and returns the
        level set. For tests and benchmarks that compare the builds; call it only while nothing is
        processed. */
    static SimdLevel setActive (SimdLevel level) noexcept;

    /** Whether the AVX2 builds run: the check every dispatching call makes. */
    static bool useAvx2() noexcept { return active.load (std::memory_order_relaxed) == (int) SimdLevel::avx2; }

private:
    // Baseline until the library's initialisation has detected the host.
    static std::atomic<int> active;
};
} // namespace TQR

/** Marks a function as the AVX2 build of a dispatched loop. */
#define TQR_TARGET_AVX2 __attribute__ ((target ("avx2")))

/** Marks the body of a dispatched loop, so that each build compiles its own copy of it. */
#define TQR_ALWAYS_INLINE inline __attribute__ ((always_inline))
