#pragma once

#include "SimdDispatch.h"

#include <cmath>

namespace TQR
{
namespace TanhCoefficients
{
    /** 1 / k! in double precision. */
    constexpr double inverseFactorial (int k) noexcept
    {
        double f = 1.0;

        for (int i = 2; i <= k; ++i)
            f *= (double) i;

        return 1.0 / f;
    }
} // namespace TanhCoefficients

/**
    The element formula of TQR::VectorOps::tanh, for loops that evaluate it among other
    operations (the transformer model) as well as for VectorOps itself: the argument clamped to
    +-clampLimit, then tanh x = m / (m + 2) with m = expm1 (2|x|), the sign restored at the end;
    expm1 comes from a degree-10 polynomial at 2|x|/32 followed by five exact-form doublings
    expm1 (2u) = expm1 (u) (expm1 (u) + 2).

    A loop that clamps and evaluates in one pass is not vectorised by g++ (it folds the clamped
    case to a constant, which leaves a branch in the loop), so loops clamp in one pass and
    evaluate in the next.
*/
struct TanhApproximation
{
    /** tanh of +-20 is 1 - 8.5e-18, which rounds to exactly 1; clamping there keeps the
        doublings far from overflow (expm1 (40) is about 2.4e17). */
    static constexpr double clampLimit = 20.0;

    /** Number of doublings after the polynomial. */
    static constexpr int doublings = 5;

    /** The argument limited to +-clampLimit; NaN stays NaN. */
    static TQR_ALWAYS_INLINE double clamp (double x) noexcept
    {
        return x > clampLimit ? clampLimit : (x < -clampLimit ? -clampLimit : x);
    }

    /** tanh of an argument already clamped. */
    static TQR_ALWAYS_INLINE double ofClamped (double x) noexcept
    {
        constexpr double reduction = 2.0 / (double) (1 << doublings);

        constexpr double c1 = TanhCoefficients::inverseFactorial (2);
        constexpr double c2 = TanhCoefficients::inverseFactorial (3);
        constexpr double c3 = TanhCoefficients::inverseFactorial (4);
        constexpr double c4 = TanhCoefficients::inverseFactorial (5);
        constexpr double c5 = TanhCoefficients::inverseFactorial (6);
        constexpr double c6 = TanhCoefficients::inverseFactorial (7);
        constexpr double c7 = TanhCoefficients::inverseFactorial (8);
        constexpr double c8 = TanhCoefficients::inverseFactorial (9);
        constexpr double c9 = TanhCoefficients::inverseFactorial (10);

        // u in [0, 1.25]: expm1 (u) = u (1 + u/2! + ... + u^9/10!), the Taylor series cut after
        // the u^10 term, evaluated in Estrin's scheme to keep the chains short.
        const auto u = std::abs (x) * reduction;
        const auto u2 = u * u;
        const auto u4 = u2 * u2;
        const auto a = 1.0 + u * c1;
        const auto b = c2 + u * c3;
        const auto c = c4 + u * c5;
        const auto d = c6 + u * c7;
        const auto e = c8 + u * c9;
        const auto q = (a + u2 * b) + u4 * (c + u2 * d) + (u4 * u4) * e;

        auto m = q * u;

        for (int k = 0; k < doublings; ++k)
            m = m * (m + 2.0);

        return std::copysign (m / (m + 2.0), x);
    }
};
} // namespace TQR
