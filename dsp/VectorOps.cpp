/*
 * Element-wise operations on float and double rows for TQR::VectorOps. Each public overload
 * forwards its arguments unchanged to one loop template in the anonymous namespace, instantiated
 * for its element type, through SimdDispatch::run. No loop keeps state between calls, and each
 * touches only elements 0 ... n - 1 of the rows it is given, so an n of 0 or less leaves every row
 * untouched. Because every pointer is __restrict, the rows handed to one call must not overlap; a
 * form that writes a separate row must not receive dest as a source, and the in-place overloads
 * exist for that case.
 */
#include "VectorOps.h"

#include "SimdDispatch.h"
#include "TanhApproximation.h"

#include <cmath>

// Every loop below is a plain loop over __restrict pointers, so that g++ -O3 vectorises it
// without run-time overlap checks and without reordering any arithmetic: each element gets
// exactly the operations its scalar loop gives it, in the same order. Each runs in the SSE2 or
// the AVX2 build (see SimdDispatch.h), with the same results.

namespace TQR
{
namespace
{
    // Serves both clear (value 0) and fill; the value is passed once and stored into every
    // element.
    template <typename T>
    TQR_ALWAYS_INLINE void fillRow (T* __restrict dest, T value, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] = value;
    }

    // Unlike memmove, this gives no defined result for overlapping rows, since the restrict
    // pointers promise the compiler they never share memory.
    template <typename T>
    TQR_ALWAYS_INLINE void copyRow (T* __restrict dest, const T* __restrict src, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] = src[i];
    }

    // Widening float to double is exact, so a float row converted to double and back returns the
    // same floats; narrowing double to float rounds each element to float precision.
    template <typename Dest, typename Src>
    TQR_ALWAYS_INLINE void convertRow (Dest* __restrict dest, const Src* __restrict src, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] = (Dest) src[i];
    }

    template <typename T>
    TQR_ALWAYS_INLINE void addInPlace (T* __restrict dest, const T* __restrict src, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] += src[i];
    }

    // Writes src1 + src2 into a third row; to add into one of the sources, use addInPlace instead,
    // as dest may not alias either source.
    template <typename T>
    TQR_ALWAYS_INLINE void addRows (T* __restrict dest, const T* __restrict src1, const T* __restrict src2, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] = src1[i] + src2[i];
    }

    template <typename T>
    TQR_ALWAYS_INLINE void addScalarInPlace (T* __restrict dest, T value, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] += value;
    }

    // Leaves src unchanged and writes src + value into dest, e.g. src {1, 2} with value 0.5 gives
    // {1.5, 2.5}.
    template <typename T>
    TQR_ALWAYS_INLINE void addScalar (T* __restrict dest, const T* __restrict src, T value, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] = src[i] + value;
    }

    // Order is dest minus src, e.g. dest {5, 1} and src {2, 3} leave {3, -2}.
    template <typename T>
    TQR_ALWAYS_INLINE void subtractInPlace (T* __restrict dest, const T* __restrict src, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] -= src[i];
    }

    // Computes src1 - src2, so the operand order follows the argument order.
    template <typename T>
    TQR_ALWAYS_INLINE void subtractRows (T* __restrict dest, const T* __restrict src1, const T* __restrict src2, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] = src1[i] - src2[i];
    }

    // Only row minus value exists; there is no value-minus-row form.
    template <typename T>
    TQR_ALWAYS_INLINE void subtractScalarInPlace (T* __restrict dest, T value, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] -= value;
    }

    template <typename T>
    TQR_ALWAYS_INLINE void multiplyInPlace (T* __restrict dest, const T* __restrict src, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] *= src[i];
    }

    // Product of two rows into a third; the scalar forms below scale by one value instead.
    template <typename T>
    TQR_ALWAYS_INLINE void multiplyRows (T* __restrict dest, const T* __restrict src1, const T* __restrict src2, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] = src1[i] * src2[i];
    }

    template <typename T>
    TQR_ALWAYS_INLINE void multiplyScalarInPlace (T* __restrict dest, T value, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] *= value;
    }

    template <typename T>
    TQR_ALWAYS_INLINE void multiplyScalar (T* __restrict dest, const T* __restrict src, T value, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] = src[i] * value;
    }

    // std::abs on a floating type clears the sign, so -0.0 becomes +0.0 and -3.5 becomes 3.5.
    template <typename T>
    TQR_ALWAYS_INLINE void absInPlace (T* __restrict dest, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] = std::abs (dest[i]);
    }

    template <typename T>
    TQR_ALWAYS_INLINE void absRow (T* __restrict dest, const T* __restrict src, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] = std::abs (src[i]);
    }

    // The lower bound is tested first, then the upper: with low -1 and high 1, 1.5 becomes 1, -3
    // becomes -1 and 0.2 stays. A NaN fails both comparisons and passes through. With low above
    // high, an element below low becomes low and any other becomes high.
    template <typename T>
    TQR_ALWAYS_INLINE void clipRow (T* __restrict dest, const T* __restrict src, T low, T high, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const auto x = src[i];
            dest[i] = x < low ? low : (x > high ? high : x);
        }
    }

    template <typename T>
    TQR_ALWAYS_INLINE void clipInPlace (T* __restrict dest, T low, T high, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const auto x = dest[i];
            dest[i] = x < low ? low : (x > high ? high : x);
        }
    }

    //==============================================================================
    template <typename T>
    TQR_ALWAYS_INLINE void divideInPlace (T* __restrict dest, const T* __restrict src, int n) noexcept
    {
        // Division follows IEEE rules element by element, so a zero divisor yields an infinity or
        // NaN in that element rather than stopping the loop.
        for (int i = 0; i < n; ++i)
            dest[i] /= src[i];
    }

    template <typename T>
    TQR_ALWAYS_INLINE void divideRows (T* __restrict dest, const T* __restrict src1, const T* __restrict src2, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] = src1[i] / src2[i];
    }

    // The scalar is the numerator, e.g. numerator 1 turns {2, 4} into {0.5, 0.25}.
    template <typename T>
    TQR_ALWAYS_INLINE void divideScalarByRow (T* __restrict dest, T numerator, const T* __restrict src, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] = numerator / src[i];
    }

    // A one-sided clip: elements below level are raised to it, the rest stay, e.g. level 0.1 turns
    // {0.05, 0.3} into {0.1, 0.3}. A NaN compares false and stays NaN.
    template <typename T>
    TQR_ALWAYS_INLINE void thresholdBelowInPlace (T* __restrict dest, T level, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] = dest[i] < level ? level : dest[i];
    }

    template <typename T>
    TQR_ALWAYS_INLINE void thresholdBelowRow (T* __restrict dest, const T* __restrict src, T level, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] = src[i] < level ? level : src[i];
    }

    //==============================================================================
    // tanh, in two passes (see TanhApproximation): the clamp, then the evaluation.
    TQR_ALWAYS_INLINE void tanhRow (double* __restrict dest, const double* __restrict src, int n) noexcept
    {
        // The first pass writes the clamped arguments into dest, which then serves as the work row
        // of the second pass; this is why src must differ from dest here.
        for (int i = 0; i < n; ++i)
            dest[i] = TanhApproximation::clamp (src[i]);

        // Reads back the clamped values the first pass stored and replaces each with its tanh.
        for (int i = 0; i < n; ++i)
            dest[i] = TanhApproximation::ofClamped (dest[i]);
    }

    // The same two passes over one row, each element clamped then evaluated in place.
    TQR_ALWAYS_INLINE void tanhInPlace (double* __restrict data, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            data[i] = TanhApproximation::clamp (data[i]);

        for (int i = 0; i < n; ++i)
            data[i] = TanhApproximation::ofClamped (data[i]);
    }
} // namespace

//==============================================================================
void VectorOps::clear (float* dest, int n) noexcept { SimdDispatch::run<fillRow<float>> (dest, 0.0f, n); }
// Zeroing runs through the same fill loop as fill with a value of 0.
void VectorOps::clear (double* dest, int n) noexcept { SimdDispatch::run<fillRow<double>> (dest, 0.0, n); }
void VectorOps::fill (float* dest, float value, int n) noexcept { SimdDispatch::run<fillRow<float>> (dest, value, n); }
void VectorOps::fill (double* dest, double value, int n) noexcept { SimdDispatch::run<fillRow<double>> (dest, value, n); }
void VectorOps::copy (float* dest, const float* src, int n) noexcept { SimdDispatch::run<copyRow<float>> (dest, src, n); }
void VectorOps::copy (double* dest, const double* src, int n) noexcept { SimdDispatch::run<copyRow<double>> (dest, src, n); }
// Both directions of float/double conversion share one template instantiated for each pair of
// types.
void VectorOps::convert (double* dest, const float* src, int n) noexcept { SimdDispatch::run<convertRow<double, float>> (dest, src, n); }
void VectorOps::convert (float* dest, const double* src, int n) noexcept { SimdDispatch::run<convertRow<float, double>> (dest, src, n); }

void VectorOps::add (float* dest, const float* src, int n) noexcept { SimdDispatch::run<addInPlace<float>> (dest, src, n); }
void VectorOps::add (double* dest, const double* src, int n) noexcept { SimdDispatch::run<addInPlace<double>> (dest, src, n); }
// The three-pointer add writes a fresh row; the two-pointer form above it accumulates into dest.
void VectorOps::add (float* dest, const float* src1, const float* src2, int n) noexcept { SimdDispatch::run<addRows<float>> (dest, src1, src2, n); }
void VectorOps::add (double* dest, const double* src1, const double* src2, int n) noexcept { SimdDispatch::run<addRows<double>> (dest, src1, src2, n); }
// Adds one scalar to every element in place; the next overload writes src + value to a separate
// row.
void VectorOps::add (float* dest, float value, int n) noexcept { SimdDispatch::run<addScalarInPlace<float>> (dest, value, n); }
void VectorOps::add (double* dest, double value, int n) noexcept { SimdDispatch::run<addScalarInPlace<double>> (dest, value, n); }
void VectorOps::add (float* dest, const float* src, float value, int n) noexcept { SimdDispatch::run<addScalar<float>> (dest, src, value, n); }
void VectorOps::add (double* dest, const double* src, double value, int n) noexcept { SimdDispatch::run<addScalar<double>> (dest, src, value, n); }

// Subtraction mirrors add's overloads except for a row-plus-scalar-into-new-row form, which
// subtract lacks.
void VectorOps::subtract (float* dest, const float* src, int n) noexcept { SimdDispatch::run<subtractInPlace<float>> (dest, src, n); }
void VectorOps::subtract (double* dest, const double* src, int n) noexcept { SimdDispatch::run<subtractInPlace<double>> (dest, src, n); }
void VectorOps::subtract (float* dest, const float* src1, const float* src2, int n) noexcept { SimdDispatch::run<subtractRows<float>> (dest, src1, src2, n); }
void VectorOps::subtract (double* dest, const double* src1, const double* src2, int n) noexcept { SimdDispatch::run<subtractRows<double>> (dest, src1, src2, n); }
void VectorOps::subtract (float* dest, float value, int n) noexcept { SimdDispatch::run<subtractScalarInPlace<float>> (dest, value, n); }
void VectorOps::subtract (double* dest, double value, int n) noexcept { SimdDispatch::run<subtractScalarInPlace<double>> (dest, value, n); }

// Multiplication offers all four forms: in place by a row, two rows into a third, in place by a
// scalar and a row times a scalar into a new row.
void VectorOps::multiply (float* dest, const float* src, int n) noexcept { SimdDispatch::run<multiplyInPlace<float>> (dest, src, n); }
void VectorOps::multiply (double* dest, const double* src, int n) noexcept { SimdDispatch::run<multiplyInPlace<double>> (dest, src, n); }
void VectorOps::multiply (float* dest, const float* src1, const float* src2, int n) noexcept { SimdDispatch::run<multiplyRows<float>> (dest, src1, src2, n); }
void VectorOps::multiply (double* dest, const double* src1, const double* src2, int n) noexcept { SimdDispatch::run<multiplyRows<double>> (dest, src1, src2, n); }
void VectorOps::multiply (float* dest, float value, int n) noexcept { SimdDispatch::run<multiplyScalarInPlace<float>> (dest, value, n); }
void VectorOps::multiply (double* dest, double value, int n) noexcept { SimdDispatch::run<multiplyScalarInPlace<double>> (dest, value, n); }
void VectorOps::multiply (float* dest, const float* src, float value, int n) noexcept { SimdDispatch::run<multiplyScalar<float>> (dest, src, value, n); }
void VectorOps::multiply (double* dest, const double* src, double value, int n) noexcept { SimdDispatch::run<multiplyScalar<double>> (dest, src, value, n); }

// Division, thresholdBelow and tanh take only double rows; clip takes only float rows.
void VectorOps::divide (double* dest, const double* src, int n) noexcept { SimdDispatch::run<divideInPlace<double>> (dest, src, n); }
void VectorOps::divide (double* dest, const double* src1, const double* src2, int n) noexcept { SimdDispatch::run<divideRows<double>> (dest, src1, src2, n); }
// Each element becomes numerator divided by that element of src.
void VectorOps::divide (double* dest, double numerator, const double* src, int n) noexcept { SimdDispatch::run<divideScalarByRow<double>> (dest, numerator, src, n); }

void VectorOps::abs (float* dest, int n) noexcept { SimdDispatch::run<absInPlace<float>> (dest, n); }
void VectorOps::abs (double* dest, int n) noexcept { SimdDispatch::run<absInPlace<double>> (dest, n); }
void VectorOps::abs (float* dest, const float* src, int n) noexcept { SimdDispatch::run<absRow<float>> (dest, src, n); }
void VectorOps::abs (double* dest, const double* src, int n) noexcept { SimdDispatch::run<absRow<double>> (dest, src, n); }

// Raises every element below level to level, in place or from src into dest.
void VectorOps::thresholdBelow (double* dest, double level, int n) noexcept { SimdDispatch::run<thresholdBelowInPlace<double>> (dest, level, n); }
void VectorOps::thresholdBelow (double* dest, const double* src, double level, int n) noexcept { SimdDispatch::run<thresholdBelowRow<double>> (dest, src, level, n); }

// Both clip forms bound each element to [low, high] with the same comparisons.
void VectorOps::clip (float* dest, float low, float high, int n) noexcept { SimdDispatch::run<clipInPlace<float>> (dest, low, high, n); }
void VectorOps::clip (float* dest, const float* src, float low, float high, int n) noexcept { SimdDispatch::run<clipRow<float>> (dest, src, low, high, n); }

// Values come from TanhApproximation rather than std::tanh, with arguments beyond +-20 clamped
// first, so these results can differ slightly from the standard library's.
void VectorOps::tanh (double* dest, int n) noexcept { SimdDispatch::run<tanhInPlace> (dest, n); }
void VectorOps::tanh (double* dest, const double* src, int n) noexcept { SimdDispatch::run<tanhRow> (dest, src, n); }
} // namespace TQR
