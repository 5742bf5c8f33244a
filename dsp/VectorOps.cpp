#include "VectorOps.h"

#include <cmath>

// Every loop below is a plain loop over __restrict pointers, so that g++ -O3 vectorises it
// without run-time overlap checks and without reordering any arithmetic: each element gets
// exactly the operations its scalar loop gives it, in the same order.

namespace TQR
{
namespace
{
    template <typename T>
    void fillRow (T* __restrict dest, T value, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] = value;
    }

    template <typename T>
    void copyRow (T* __restrict dest, const T* __restrict src, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] = src[i];
    }

    template <typename Dest, typename Src>
    void convertRow (Dest* __restrict dest, const Src* __restrict src, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] = (Dest) src[i];
    }

    template <typename T>
    void addInPlace (T* __restrict dest, const T* __restrict src, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] += src[i];
    }

    template <typename T>
    void addRows (T* __restrict dest, const T* __restrict src1, const T* __restrict src2, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] = src1[i] + src2[i];
    }

    template <typename T>
    void addScalarInPlace (T* __restrict dest, T value, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] += value;
    }

    template <typename T>
    void addScalar (T* __restrict dest, const T* __restrict src, T value, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] = src[i] + value;
    }

    template <typename T>
    void subtractInPlace (T* __restrict dest, const T* __restrict src, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] -= src[i];
    }

    template <typename T>
    void subtractRows (T* __restrict dest, const T* __restrict src1, const T* __restrict src2, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] = src1[i] - src2[i];
    }

    template <typename T>
    void subtractScalarInPlace (T* __restrict dest, T value, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] -= value;
    }

    template <typename T>
    void multiplyInPlace (T* __restrict dest, const T* __restrict src, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] *= src[i];
    }

    template <typename T>
    void multiplyRows (T* __restrict dest, const T* __restrict src1, const T* __restrict src2, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] = src1[i] * src2[i];
    }

    template <typename T>
    void multiplyScalarInPlace (T* __restrict dest, T value, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] *= value;
    }

    template <typename T>
    void multiplyScalar (T* __restrict dest, const T* __restrict src, T value, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] = src[i] * value;
    }

    template <typename T>
    void absInPlace (T* __restrict dest, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] = std::abs (dest[i]);
    }

    template <typename T>
    void absRow (T* __restrict dest, const T* __restrict src, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] = std::abs (src[i]);
    }

    template <typename T>
    void clipRow (T* __restrict dest, const T* __restrict src, T low, T high, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const auto x = src[i];
            dest[i] = x < low ? low : (x > high ? high : x);
        }
    }

    template <typename T>
    void clipInPlace (T* __restrict dest, T low, T high, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const auto x = dest[i];
            dest[i] = x < low ? low : (x > high ? high : x);
        }
    }

    //==============================================================================
    // tanh, in two passes. g++ will not vectorise the approximation when the clamp sits in
    // the same loop: it folds the clamped branch to a constant and the loop then has a
    // branch in it. So the first pass clamps (and carries the sign and NaN along), the second
    // evaluates without any condition.

    // tanh of ±20 is 1 - 8.5e-18, which rounds to exactly 1; clamping there keeps the
    // doublings below far from overflow (expm1 (40) is about 2.4e17).
    constexpr double tanhClampLimit = 20.0;

    constexpr int tanhDoublings = 5;

    constexpr double inverseFactorial (int k) noexcept
    {
        double f = 1.0;

        for (int i = 2; i <= k; ++i)
            f *= (double) i;

        return 1.0 / f;
    }

    void clampTanhArgument (double* __restrict dest, const double* __restrict src, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const auto x = src[i];
            dest[i] = x > tanhClampLimit ? tanhClampLimit : (x < -tanhClampLimit ? -tanhClampLimit : x);
        }
    }

    void clampTanhArgumentInPlace (double* __restrict data, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const auto x = data[i];
            data[i] = x > tanhClampLimit ? tanhClampLimit : (x < -tanhClampLimit ? -tanhClampLimit : x);
        }
    }

    // Expects arguments already clamped to ±tanhClampLimit.
    void tanhOfClamped (double* __restrict data, int n) noexcept
    {
        constexpr double reduction = 2.0 / (double) (1 << tanhDoublings);

        constexpr double c1 = inverseFactorial (2);
        constexpr double c2 = inverseFactorial (3);
        constexpr double c3 = inverseFactorial (4);
        constexpr double c4 = inverseFactorial (5);
        constexpr double c5 = inverseFactorial (6);
        constexpr double c6 = inverseFactorial (7);
        constexpr double c7 = inverseFactorial (8);
        constexpr double c8 = inverseFactorial (9);
        constexpr double c9 = inverseFactorial (10);

        for (int i = 0; i < n; ++i)
        {
            const auto x = data[i];

            // u in [0, 1.25]: expm1 (u) = u (1 + u/2! + ... + u^9/10!), the Taylor series cut
            // after the u^10 term, evaluated in Estrin's scheme to keep the chains short.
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

            for (int k = 0; k < tanhDoublings; ++k)
                m = m * (m + 2.0);

            data[i] = std::copysign (m / (m + 2.0), x);
        }
    }
} // namespace

//==============================================================================
void VectorOps::clear (float* dest, int n) noexcept { fillRow (dest, 0.0f, n); }
void VectorOps::clear (double* dest, int n) noexcept { fillRow (dest, 0.0, n); }
void VectorOps::fill (float* dest, float value, int n) noexcept { fillRow (dest, value, n); }
void VectorOps::fill (double* dest, double value, int n) noexcept { fillRow (dest, value, n); }
void VectorOps::copy (float* dest, const float* src, int n) noexcept { copyRow (dest, src, n); }
void VectorOps::copy (double* dest, const double* src, int n) noexcept { copyRow (dest, src, n); }
void VectorOps::convert (double* dest, const float* src, int n) noexcept { convertRow (dest, src, n); }
void VectorOps::convert (float* dest, const double* src, int n) noexcept { convertRow (dest, src, n); }

void VectorOps::add (float* dest, const float* src, int n) noexcept { addInPlace (dest, src, n); }
void VectorOps::add (double* dest, const double* src, int n) noexcept { addInPlace (dest, src, n); }
void VectorOps::add (float* dest, const float* src1, const float* src2, int n) noexcept { addRows (dest, src1, src2, n); }
void VectorOps::add (double* dest, const double* src1, const double* src2, int n) noexcept { addRows (dest, src1, src2, n); }
void VectorOps::add (float* dest, float value, int n) noexcept { addScalarInPlace (dest, value, n); }
void VectorOps::add (double* dest, double value, int n) noexcept { addScalarInPlace (dest, value, n); }
void VectorOps::add (float* dest, const float* src, float value, int n) noexcept { addScalar (dest, src, value, n); }
void VectorOps::add (double* dest, const double* src, double value, int n) noexcept { addScalar (dest, src, value, n); }

void VectorOps::subtract (float* dest, const float* src, int n) noexcept { subtractInPlace (dest, src, n); }
void VectorOps::subtract (double* dest, const double* src, int n) noexcept { subtractInPlace (dest, src, n); }
void VectorOps::subtract (float* dest, const float* src1, const float* src2, int n) noexcept { subtractRows (dest, src1, src2, n); }
void VectorOps::subtract (double* dest, const double* src1, const double* src2, int n) noexcept { subtractRows (dest, src1, src2, n); }
void VectorOps::subtract (float* dest, float value, int n) noexcept { subtractScalarInPlace (dest, value, n); }
void VectorOps::subtract (double* dest, double value, int n) noexcept { subtractScalarInPlace (dest, value, n); }

void VectorOps::multiply (float* dest, const float* src, int n) noexcept { multiplyInPlace (dest, src, n); }
void VectorOps::multiply (double* dest, const double* src, int n) noexcept { multiplyInPlace (dest, src, n); }
void VectorOps::multiply (float* dest, const float* src1, const float* src2, int n) noexcept { multiplyRows (dest, src1, src2, n); }
void VectorOps::multiply (double* dest, const double* src1, const double* src2, int n) noexcept { multiplyRows (dest, src1, src2, n); }
void VectorOps::multiply (float* dest, float value, int n) noexcept { multiplyScalarInPlace (dest, value, n); }
void VectorOps::multiply (double* dest, double value, int n) noexcept { multiplyScalarInPlace (dest, value, n); }
void VectorOps::multiply (float* dest, const float* src, float value, int n) noexcept { multiplyScalar (dest, src, value, n); }
void VectorOps::multiply (double* dest, const double* src, double value, int n) noexcept { multiplyScalar (dest, src, value, n); }

void VectorOps::divide (double* __restrict dest, const double* __restrict src, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        dest[i] /= src[i];
}

void VectorOps::divide (double* __restrict dest, const double* __restrict src1, const double* __restrict src2, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        dest[i] = src1[i] / src2[i];
}

void VectorOps::divide (double* __restrict dest, double numerator, const double* __restrict src, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        dest[i] = numerator / src[i];
}

void VectorOps::abs (float* dest, int n) noexcept { absInPlace (dest, n); }
void VectorOps::abs (double* dest, int n) noexcept { absInPlace (dest, n); }
void VectorOps::abs (float* dest, const float* src, int n) noexcept { absRow (dest, src, n); }
void VectorOps::abs (double* dest, const double* src, int n) noexcept { absRow (dest, src, n); }

void VectorOps::thresholdBelow (double* __restrict dest, double level, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        dest[i] = dest[i] < level ? level : dest[i];
}

void VectorOps::thresholdBelow (double* __restrict dest, const double* __restrict src, double level, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        dest[i] = src[i] < level ? level : src[i];
}

void VectorOps::clip (float* dest, float low, float high, int n) noexcept { clipInPlace (dest, low, high, n); }
void VectorOps::clip (float* dest, const float* src, float low, float high, int n) noexcept { clipRow (dest, src, low, high, n); }

void VectorOps::tanh (double* dest, int n) noexcept
{
    clampTanhArgumentInPlace (dest, n);
    tanhOfClamped (dest, n);
}

void VectorOps::tanh (double* dest, const double* src, int n) noexcept
{
    clampTanhArgument (dest, src, n);
    tanhOfClamped (dest, n);
}
} // namespace TQR
