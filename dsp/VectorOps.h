#pragma once

namespace TQR
{
/**
    Element-wise block arithmetic on rows of 32-bit and 64-bit floating-point samples: the
    vector routines the circuit model, the transformer model, the oversampler and the
    processor's block chain run on whole rows.

    Every routine computes exactly what the plain scalar loop over its elements computes (one
    correctly rounded IEEE operation per element and step, never contracted into a fused
    multiply-add), only vectorised by the compiler; tanh is the one routine with its own
    approximation (see there). No routine needs any set-up.

    The argument order follows juce::FloatVectorOperations: destination first, then the
    sources, then the sample count. A count of 0 or less does nothing.

    Aliasing: the rows of one call must not overlap, except that a destination may be the
    very same row as a source where a routine says so. For in-place work use the overloads
    that take the destination alone (`multiply (row, 0.5f, n)`, `abs (row, n)`, ...).
*/
struct VectorOps
{
    //==============================================================================
    /** dest[i] = 0. */
    static void clear (float* dest, int numValues) noexcept;
    /** dest[i] = 0. */
    static void clear (double* dest, int numValues) noexcept;

    /** dest[i] = value. */
    static void fill (float* dest, float value, int numValues) noexcept;
    /** dest[i] = value. */
    static void fill (double* dest, double value, int numValues) noexcept;

    /** dest[i] = src[i]. */
    static void copy (float* dest, const float* src, int numValues) noexcept;
    /** dest[i] = src[i]. */
    static void copy (double* dest, const double* src, int numValues) noexcept;

    /** dest[i] = (double) src[i] (exact). */
    static void convert (double* dest, const float* src, int numValues) noexcept;
    /** dest[i] = (float) src[i], rounded to nearest. */
    static void convert (float* dest, const double* src, int numValues) noexcept;

    //==============================================================================
    /** dest[i] += src[i]. */
    static void add (float* dest, const float* src, int numValues) noexcept;
    /** dest[i] += src[i]. */
    static void add (double* dest, const double* src, int numValues) noexcept;
    /** dest[i] = src1[i] + src2[i]. */
    static void add (float* dest, const float* src1, const float* src2, int numValues) noexcept;
    /** dest[i] = src1[i] + src2[i]. */
    static void add (double* dest, const double* src1, const double* src2, int numValues) noexcept;
    /** dest[i] += value. */
    static void add (float* dest, float value, int numValues) noexcept;
    /** dest[i] += value. */
    static void add (double* dest, double value, int numValues) noexcept;
    /** dest[i] = src[i] + value. */
    static void add (float* dest, const float* src, float value, int numValues) noexcept;
    /** dest[i] = src[i] + value. */
    static void add (double* dest, const double* src, double value, int numValues) noexcept;

    /** dest[i] -= src[i]. */
    static void subtract (float* dest, const float* src, int numValues) noexcept;
    /** dest[i] -= src[i]. */
    static void subtract (double* dest, const double* src, int numValues) noexcept;
    /** dest[i] = src1[i] - src2[i]. */
    static void subtract (float* dest, const float* src1, const float* src2, int numValues) noexcept;
    /** dest[i] = src1[i] - src2[i]. */
    static void subtract (double* dest, const double* src1, const double* src2, int numValues) noexcept;
    /** dest[i] -= value. */
    static void subtract (float* dest, float value, int numValues) noexcept;
    /** dest[i] -= value. */
    static void subtract (double* dest, double value, int numValues) noexcept;

    /** dest[i] *= src[i]. */
    static void multiply (float* dest, const float* src, int numValues) noexcept;
    /** dest[i] *= src[i]. */
    static void multiply (double* dest, const double* src, int numValues) noexcept;
    /** dest[i] = src1[i] * src2[i]. */
    static void multiply (float* dest, const float* src1, const float* src2, int numValues) noexcept;
    /** dest[i] = src1[i] * src2[i]. */
    static void multiply (double* dest, const double* src1, const double* src2, int numValues) noexcept;
    /** dest[i] *= value. */
    static void multiply (float* dest, float value, int numValues) noexcept;
    /** dest[i] *= value. */
    static void multiply (double* dest, double value, int numValues) noexcept;
    /** dest[i] = src[i] * value. */
    static void multiply (float* dest, const float* src, float value, int numValues) noexcept;
    /** dest[i] = src[i] * value. */
    static void multiply (double* dest, const double* src, double value, int numValues) noexcept;

    /** dest[i] /= src[i]. */
    static void divide (double* dest, const double* src, int numValues) noexcept;
    /** dest[i] = src1[i] / src2[i]. */
    static void divide (double* dest, const double* src1, const double* src2, int numValues) noexcept;
    /** dest[i] = numerator / src[i]: a row filled with a constant divided by another row. */
    static void divide (double* dest, double numerator, const double* src, int numValues) noexcept;

    //==============================================================================
    /** dest[i] = |dest[i]|. */
    static void abs (float* dest, int numValues) noexcept;
    /** dest[i] = |dest[i]|. */
    static void abs (double* dest, int numValues) noexcept;
    /** dest[i] = |src[i]|. */
    static void abs (float* dest, const float* src, int numValues) noexcept;
    /** dest[i] = |src[i]|. */
    static void abs (double* dest, const double* src, int numValues) noexcept;

    /** Lower threshold: dest[i] = level where dest[i] < level, else unchanged (NaN stays). */
    static void thresholdBelow (double* dest, double level, int numValues) noexcept;
    /** Lower threshold: dest[i] = src[i] < level ? level : src[i] (NaN stays). */
    static void thresholdBelow (double* dest, const double* src, double level, int numValues) noexcept;

    /** Clip to a range: dest[i] = low where below low, high where above high, else unchanged
        (NaN stays). low must not exceed high. */
    static void clip (float* dest, float low, float high, int numValues) noexcept;
    /** Clip to a range: dest[i] = src[i] < low ? low : (src[i] > high ? high : src[i]). */
    static void clip (float* dest, const float* src, float low, float high, int numValues) noexcept;

    //==============================================================================
    /** Hyperbolic tangent, dest[i] = tanh (dest[i]).

        Its own branch-free approximation, vectorised by the compiler: tanh x = m / (m + 2)
        with m = expm1 (2|x|), the sign restored at the end; expm1 comes from a degree-10
        polynomial at 2|x|/32 followed by five exact-form doublings expm1 (2u) =
        expm1 (u) (expm1 (u) + 2), which keep its relative accuracy near 0. The relative error
        is below 2^-48 for every normal input (measured densely by the tests), far inside the
        2^-26 the transformer model asks for. ±inf gives ±1, NaN stays NaN, ±0 stays ±0.
    */
    static void tanh (double* dest, int numValues) noexcept;
    /** Hyperbolic tangent, dest[i] = tanh (src[i]); see the in-place form. */
    static void tanh (double* dest, const double* src, int numValues) noexcept;
};
} // namespace TQR
