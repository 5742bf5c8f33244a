#pragma once

// Runs code under each build of the core's dispatched loops (see SimdDispatch.h), so that tests
// can check that the builds agree bit for bit.

#include "SimdDispatch.h"

#include <cstring>
#include <vector>

/** Sets the active build for a scope and restores the previous one at its end. */
class ScopedSimdLevel
{
public:
    explicit ScopedSimdLevel (TQR::SimdLevel level) noexcept
        : previous (TQR::SimdDispatch::getActive())
    {
        TQR::SimdDispatch::setActive (level);
    }

    ~ScopedSimdLevel() { TQR::SimdDispatch::setActive (previous); }

    ScopedSimdLevel (const ScopedSimdLevel&) = delete;
    ScopedSimdLevel& operator= (const ScopedSimdLevel&) = delete;

private:
    TQR::SimdLevel previous;
};

/** The builds this host can run: the baseline always, AVX2 where the host has it. */
inline std::vector<TQR::SimdLevel> availableSimdLevels()
{
    std::vector<TQR::SimdLevel> levels { TQR::SimdLevel::baseline };

    if (TQR::SimdDispatch::getSupported() == TQR::SimdLevel::avx2)
        levels.push_back (TQR::SimdLevel::avx2);

    return levels;
}

/** A name for test messages. */
inline const char* simdLevelName (TQR::SimdLevel level)
{
    return level == TQR::SimdLevel::avx2 ? "AVX2 build" : "baseline build";
}

/** Whether two values hold the same bits, NaN for NaN: where a NaN meets another NaN in one
    operation, which of the two comes out is the compiler's choice of operand order, so NaN
    payloads are not compared. */
template <typename T>
bool sameBitsOrBothNaN (T a, T b)
{
    return (a != a && b != b) || std::memcmp (&a, &b, sizeof (T)) == 0;
}

/** Whether two rows hold the same bits, NaN for NaN, element by element. */
template <typename T>
bool sameBitsOrBothNaN (const std::vector<T>& a, const std::vector<T>& b)
{
    if (a.size() != b.size())
        return false;

    for (std::size_t i = 0; i < a.size(); ++i)
        if (! sameBitsOrBothNaN (a[i], b[i]))
            return false;

    return true;
}
