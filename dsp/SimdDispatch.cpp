/*
 * Detects once, while the library loads, whether the host supports AVX2, and keeps the level that
 * SimdDispatch's dispatched loops read; setActive() can choose that level or a lower one, never a
 * higher one.
 */
#include "SimdDispatch.h"

namespace TQR
{
namespace
{
    SimdLevel detectLevel() noexcept
    {
#if defined(__x86_64__) || defined(__i386__)
        // Also checks that the system saves the AVX registers.
        __builtin_cpu_init();

        if (__builtin_cpu_supports ("avx2"))
            return SimdLevel::avx2;
#endif
        return SimdLevel::baseline;
    }

    const SimdLevel supportedLevel = detectLevel();
} // namespace

std::atomic<int> SimdDispatch::active { (int) supportedLevel };

SimdLevel SimdDispatch::getSupported() noexcept
{
    return supportedLevel;
}

SimdLevel SimdDispatch::setActive (SimdLevel level) noexcept
{
    // A request above the host's level is clamped: asking for avx2 on a baseline host stores and
    // returns baseline.
    const auto chosen = (int) level <= (int) supportedLevel ? level : supportedLevel;
    active.store ((int) chosen, std::memory_order_relaxed);
    return chosen;
}
} // namespace TQR
