/*
 * Checks the VectorOps row routines against plain per-element expressions, and the tanh routine
 * against long double tanh. Each routine case pairs a call with a lambda giving one element's
 * expected value. checkAgainstScalarReference runs every case over every length in rowLengths and
 * every start in rowOffsets, on seeded rows mixed with infinities, NaN, signed zeros and large
 * values. It compares every element of the storage, including those outside the row. The same
 * checks repeat for each level from availableSimdLevels while a ScopedSimdLevel for it exists. The
 * tanh tests measure worst relative error over three argument ranges, check special values, and
 * demand identical bits in place, out of place and across levels.
 */
#include "VectorOps.h"

#include "SimdTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

using TQR::VectorOps;

namespace
{
    // Lengths around the vector widths and the unrolled loop bodies, and a long row.
    const int rowLengths[] = { 0, 1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 31, 33, 1001 };

    // Rows start this many elements into their storage, so that no start is aligned by luck.
    const int rowOffsets[] = { 0, 1, 3 };

    // A reproducible row of ordinary values with the awkward ones sprinkled in.
    template <typename T>
    std::vector<T> testRow (std::size_t length, unsigned seed)
    {
        // A fixed seed gives the same row every time the test runs in the same build, so a failing
        // length and offset can be reproduced.
        std::mt19937 random (seed);
        std::uniform_real_distribution<double> uniform (-3.0, 3.0);
        std::vector<T> row (length);

        for (auto& value : row)
            value = (T) uniform (random);

        // 1.0e30 stays finite in float, whose largest value is about 3.4e38, so float rows carry
        // it as a large finite value.
        const T specials[] = { (T) 0, -(T) 0, std::numeric_limits<T>::infinity(), -std::numeric_limits<T>::infinity(),
                               std::numeric_limits<T>::quiet_NaN(), (T) 1.0e30, (T) -7.5, (T) 1.0e-3, (T) 0.5 };

        // Every fifth element from index 0 takes a special value, and the seed shifts which one.
        // With seeds 1, 2 and 3 for dest, a and b, index 0 holds -0, +inf and -inf respectively,
        // so the three rows meet different specials at the same index.
        for (std::size_t i = 0; i < length; i += 5)
            row[i] = specials[(i / 5 + seed) % std::size (specials)];

        return row;
    }

    // One routine under test and its scalar definition: run is called once per length and offset,
    // element once per row element.
    template <typename T>
    struct Case
    {
        std::string name;
        // Runs the routine: destination row (already holding its own values), sources a and b.
        std::function<void (T* dest, const T* a, const T* b, int n)> run;
        // What one element must become, from the destination's old value and the sources.
        std::function<T (T dest, T a, T b)> element;
    };

    template <typename T>
    void checkAgainstScalarReference (const std::vector<Case<T>>& cases)
    {
        for (const auto& c : cases)
        {
            for (auto length : rowLengths)
            {
                for (auto offset : rowOffsets)
                {
                    // Storage is offset elements before the row plus one guard after it. For
                    // length 3 and offset 1, total is 5: indices 1 to 3 are the row, and 0 and 4
                    // must keep their values. Length 0 still leaves offset + 1 guards.
                    const auto total = (std::size_t) (length + offset + 1);
                    auto dest = testRow<T> (total, 1);
                    const auto a = testRow<T> (total, 2);
                    const auto b = testRow<T> (total, 3);
                    // The old destination is kept because the in-place cases define each element
                    // from it, and the guards are checked against it.
                    const auto before = dest;

                    // All three pointers carry the same offset, so storage index i lines up in
                    // dest, a and b, as the loop below assumes.
                    c.run (dest.data() + offset, a.data() + offset, b.data() + offset, length);

                    for (std::size_t i = 0; i < total; ++i)
                    {
                        const auto inside = i >= (std::size_t) offset && i < (std::size_t) (offset + length);
                        const auto expected = inside ? c.element (before[i], a[i], b[i]) : before[i];

                        // ASSERT_TRUE returns from this helper at the first mismatch, skipping the
                        // remaining cases of this call; the calling test goes on with its next
                        // statement.
                        ASSERT_TRUE (sameBitsOrBothNaN (dest[i], expected))
                            << c.name << ": length " << length << ", offset " << offset << ", element " << i
                            << ": got " << dest[i] << ", expected " << expected
                            << (inside ? "" : " (outside the row: must stay untouched)");
                    }
                }
            }
        }
    }

    template <typename T>
    std::vector<Case<T>> commonCases()
    {
        // Captured by value in the lambdas that use it, so they stay valid after commonCases
        // returns; both sides use the same value rounded once to T.
        const T s = (T) 0.37;

        // Each expected value is the single scalar operation on T, so a routine must round each
        // element exactly as that operation does; clear must give +0 bits, not -0.
        return {
            { "clear", [] (T* d, const T*, const T*, int n) { VectorOps::clear (d, n); }, [] (T, T, T) { return (T) 0; } },
            { "fill", [=] (T* d, const T*, const T*, int n) { VectorOps::fill (d, s, n); }, [=] (T, T, T) { return s; } },
            { "copy", [] (T* d, const T* a, const T*, int n) { VectorOps::copy (d, a, n); }, [] (T, T a, T) { return a; } },
            { "add in place", [] (T* d, const T* a, const T*, int n) { VectorOps::add (d, a, n); }, [] (T d, T a, T) { return d + a; } },
            { "add rows", [] (T* d, const T* a, const T* b, int n) { VectorOps::add (d, a, b, n); }, [] (T, T a, T b) { return a + b; } },
            { "add scalar in place", [=] (T* d, const T*, const T*, int n) { VectorOps::add (d, s, n); }, [=] (T d, T, T) { return d + s; } },
            { "add scalar", [=] (T* d, const T* a, const T*, int n) { VectorOps::add (d, a, s, n); }, [=] (T, T a, T) { return a + s; } },
            { "subtract in place", [] (T* d, const T* a, const T*, int n) { VectorOps::subtract (d, a, n); }, [] (T d, T a, T) { return d - a; } },
            { "subtract rows", [] (T* d, const T* a, const T* b, int n) { VectorOps::subtract (d, a, b, n); }, [] (T, T a, T b) { return a - b; } },
            { "subtract scalar in place", [=] (T* d, const T*, const T*, int n) { VectorOps::subtract (d, s, n); }, [=] (T d, T, T) { return d - s; } },
            { "multiply in place", [] (T* d, const T* a, const T*, int n) { VectorOps::multiply (d, a, n); }, [] (T d, T a, T) { return d * a; } },
            { "multiply rows", [] (T* d, const T* a, const T* b, int n) { VectorOps::multiply (d, a, b, n); }, [] (T, T a, T b) { return a * b; } },
            { "multiply scalar in place", [=] (T* d, const T*, const T*, int n) { VectorOps::multiply (d, s, n); }, [=] (T d, T, T) { return d * s; } },
            { "multiply scalar", [=] (T* d, const T* a, const T*, int n) { VectorOps::multiply (d, a, s, n); }, [=] (T, T a, T) { return a * s; } },
            { "abs in place", [] (T* d, const T*, const T*, int n) { VectorOps::abs (d, n); }, [] (T d, T, T) { return std::abs (d); } },
            { "abs", [] (T* d, const T* a, const T*, int n) { VectorOps::abs (d, a, n); }, [] (T, T a, T) { return std::abs (a); } },
        };
    }
}

namespace
{
    // clip is checked only for float here, and divide and thresholdBelow only for double.
    std::vector<Case<float>> floatCases()
    {
        auto cases = commonCases<float>();
        const float low = -1.25f;
        const float high = 2.0f;

        // NaN passes the clip; everything else lands in [low, high].
        cases.push_back ({ "clip", [=] (float* d, const float* a, const float*, int n) { VectorOps::clip (d, a, low, high, n); }, [=] (float, float a, float) { return a < low ? low : (a > high ? high : a); } });
        // With low -1.25 and high 2.0, -7.5 becomes -1.25, 1e30 and +inf become 2.0, and 0.5 and
        // -0 pass unchanged.
        cases.push_back ({ "clip in place", [=] (float* d, const float*, const float*, int n) { VectorOps::clip (d, low, high, n); }, [=] (float d, float, float) { return d < low ? low : (d > high ? high : d); } });

        return cases;
    }

    std::vector<Case<double>> doubleCases()
    {
        auto cases = commonCases<double>();
        const double level = 0.001;
        // Computed once and captured, so the call and the expected value divide the same constant.
        const double numerator = 90.0 / 44100.0;

        // Longer rows contain 0, -0 and infinities as divisors, so the divide cases also require
        // the same signed infinity or NaN that scalar division gives.
        cases.push_back ({ "divide in place", [] (double* d, const double* a, const double*, int n) { VectorOps::divide (d, a, n); }, [] (double d, double a, double) { return d / a; } });
        cases.push_back ({ "divide rows", [] (double* d, const double* a, const double* b, int n) { VectorOps::divide (d, a, b, n); }, [] (double, double a, double b) { return a / b; } });
        cases.push_back ({ "divide constant by row", [=] (double* d, const double* a, const double*, int n) { VectorOps::divide (d, numerator, a, n); }, [=] (double, double a, double) { return numerator / a; } });
        // Lower threshold: values below the level become the level; NaN stays.
        cases.push_back ({ "threshold below in place", [=] (double* d, const double*, const double*, int n) { VectorOps::thresholdBelow (d, level, n); }, [=] (double d, double, double) { return d < level ? level : d; } });
        // With level 0.001, -7.5, -0, 0 and -inf become 0.001, while the special 1.0e-3 equals the
        // level, fails the < test and stays itself.
        cases.push_back ({ "threshold below", [=] (double* d, const double* a, const double*, int n) { VectorOps::thresholdBelow (d, a, level, n); }, [=] (double, double a, double) { return a < level ? level : a; } });

        return cases;
    }
}

// Runs under whatever SIMD level is in effect by default.
TEST (VectorOps, FloatRoutinesMatchScalarLoopsBitForBit)
{
    checkAgainstScalarReference (floatCases());
}

TEST (VectorOps, DoubleRoutinesMatchScalarLoopsBitForBit)
{
    checkAgainstScalarReference (doubleCases());
}

// Every routine runs in an SSE2 and, where the host has it, an AVX2 build: both must be the
// scalar loop, bit for bit.
TEST (VectorOps, EveryBuildMatchesScalarLoopsBitForBit)
{
    // SCOPED_TRACE adds the level's name to every failure in this iteration; the scoped level is a
    // local, so it lives until the iteration ends and both checks run while it exists.
    for (auto level : availableSimdLevels())
    {
        SCOPED_TRACE (simdLevelName (level));
        const ScopedSimdLevel scoped (level);

        checkAgainstScalarReference (floatCases());
        checkAgainstScalarReference (doubleCases());
    }
}

TEST (VectorOps, ConversionsRoundLikeCasts)
{
    for (auto length : rowLengths)
    {
        // For length 0 the float row is empty, while the double row still gets the three values
        // appended below.
        auto floats = testRow<float> ((std::size_t) length, 4);
        auto doubles = testRow<double> ((std::size_t) length, 5);
        doubles.push_back (1.0 + 1.0e-9); // rounds to 1.0f
        doubles.push_back (1.0e-45);      // rounds to the smallest subnormal float
        doubles.push_back (1.0e40);       // overflows to inf

        std::vector<double> widened (floats.size());
        std::vector<float> narrowed (doubles.size());
        VectorOps::convert (widened.data(), floats.data(), (int) floats.size());
        VectorOps::convert (narrowed.data(), doubles.data(), (int) doubles.size());

        for (std::size_t i = 0; i < floats.size(); ++i)
            ASSERT_TRUE (sameBitsOrBothNaN (widened[i], (double) floats[i])) << "float to double, element " << i;

        for (std::size_t i = 0; i < doubles.size(); ++i)
            ASSERT_TRUE (sameBitsOrBothNaN (narrowed[i], (float) doubles[i])) << "double to float, element " << i << " of " << doubles[i];
    }
}

//==============================================================================
namespace
{
    struct TanhAccuracy
    {
        double worstRelativeError = 0.0;
        double worstArgument = 0.0;
        double stdWorstRelativeError = 0.0;
    };

    // Relative error against the long double tanh, over the given arguments.
    TanhAccuracy measureTanh (const std::vector<double>& arguments)
    {
        std::vector<double> results (arguments.size());
        // One call covers all arguments, so the count need not be a multiple of any vector width.
        VectorOps::tanh (results.data(), arguments.data(), (int) arguments.size());

        TanhAccuracy accuracy;

        for (std::size_t i = 0; i < arguments.size(); ++i)
        {
            // long double is the reference; where it is no wider than double, the error is
            // measured against a double-precision tanhl.
            const auto exact = tanhl ((long double) arguments[i]);
            // At argument 0 the exact value is 0, so the error is 0/0, a NaN; the > test is false
            // for NaN and std::max keeps its first operand, so such an element never becomes the
            // worst.
            const auto error = (double) fabsl (((long double) results[i] - exact) / exact);
            const auto stdError = (double) fabsl (((long double) std::tanh (arguments[i]) - exact) / exact);

            // Only a strict increase is recorded, so among equal errors the first argument seen is
            // reported.
            if (error > accuracy.worstRelativeError)
            {
                accuracy.worstRelativeError = error;
                accuracy.worstArgument = arguments[i];
            }

            accuracy.stdWorstRelativeError = std::max (accuracy.stdWorstRelativeError, stdError);
        }

        return accuracy;
    }
}

// The transformer model needs tanh to 26 bits relative accuracy (2^-26 = 1.5e-8) wherever its
// argument h y + 0.002 can go: with the drive up to 90000/rate and any flux that is anywhere.
TEST (VectorOpsTanh, RelativeErrorWithin26BitsEverywhere)
{
    // 2^-26 is about 1.49e-8.
    const double requirement = std::ldexp (1.0, -26);

    struct Range
    {
        const char* name;
        std::vector<double> arguments;
    };

    std::vector<Range> ranges;

    // Dense and linear where tanh bends: every 2^-16 across [-25, 25].
    {
        std::vector<double> arguments;

        // Steps of 2^-16 from -25 are exact in double, so x lands on 0 and on 25 exactly: 50 ×
        // 65536 + 1 = 3,276,801 arguments.
        for (double x = -25.0; x <= 25.0; x += 1.0 / 65536.0)
            arguments.push_back (x);

        ranges.push_back ({ "dense linear [-25, 25]", std::move (arguments) });
    }

    // Around 0, where relative error is the hard part: geometric from the smallest normal
    // double up to 25, both signs.
    {
        std::vector<double> arguments;

        // Ratio 1.0005 from about 2.2e-308 to 25 takes roughly 1.4 million steps, each adding both
        // signs.
        for (double x = std::numeric_limits<double>::min(); x < 25.0; x *= 1.0005)
        {
            arguments.push_back (x);
            arguments.push_back (-x);
        }

        ranges.push_back ({ "geometric 2.2e-308 ... 25, both signs", std::move (arguments) });
    }

    // Far out, where the result must be exactly ±1 or within rounding of it.
    {
        std::vector<double> arguments;

        // Ratio 1.01 from 25 to 1e300 gives about 69,000 magnitudes.
        for (double x = 25.0; x < 1.0e300; x *= 1.01)
        {
            arguments.push_back (x);
            arguments.push_back (-x);
        }

        ranges.push_back ({ "geometric 25 ... 1e300, both signs", std::move (arguments) });
    }

    for (const auto& range : ranges)
    {
        const auto accuracy = measureTanh (range.arguments);

        // EXPECT_LE continues after a failure, so every range is measured and recorded.
        EXPECT_LE (accuracy.worstRelativeError, requirement)
            << range.name << ": worst at " << accuracy.worstArgument << " is 2^" << std::log2 (accuracy.worstRelativeError);

        // Errors are recorded as base-2 exponents beside std::tanh's error on the same arguments;
        // a zero error becomes 2^-inf.
        const auto inBits = [] (double error) { return "2^" + std::to_string (std::log2 (error)); };
        RecordProperty (std::string ("worst relative error, ") + range.name, inBits (accuracy.worstRelativeError));
        RecordProperty (std::string ("std::tanh worst relative error, ") + range.name, inBits (accuracy.stdWorstRelativeError));
    }
}

TEST (VectorOpsTanh, SpecialValues)
{
    const double inf = std::numeric_limits<double>::infinity();
    // denorm_min times 1000 is about 4.9e-321, still subnormal.
    const double subnormal = std::numeric_limits<double>::denorm_min() * 1000.0;

    struct Case
    {
        double argument;
        double expected;
    };

    // tanh(20) is 1 minus about 8.5e-18, closer to 1 than the 1.1e-16 spacing of doubles just
    // below 1, so it must round to exactly 1.0. -0.0 must keep its sign bit.
    const Case cases[] = {
        { 0.0, 0.0 },
        { -0.0, -0.0 },
        { inf, 1.0 },
        { -inf, -1.0 },
        { 20.0, 1.0 },
        { -1.0e300, -1.0 },
        { std::numeric_limits<double>::max(), 1.0 },
        { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN() },
    };

    for (const auto& c : cases)
    {
        double value = c.argument;
        VectorOps::tanh (&value, 1);
        EXPECT_TRUE (sameBitsOrBothNaN (value, c.expected)) << "tanh (" << c.argument << ") gave " << value;
    }

    // Subnormal arguments lose precision in the argument reduction, but stay tiny and signed.
    double values[] = { subnormal, -subnormal };
    VectorOps::tanh (values, 2);
    // The tolerance 1e-310 accepts any result within that distance of the argument, a bound far
    // above the argument's own magnitude.
    EXPECT_NEAR (values[0], subnormal, 1.0e-310);
    EXPECT_NEAR (values[1], -subnormal, 1.0e-310);
}

TEST (VectorOpsTanh, InPlaceEqualsOutOfPlace)
{
    for (auto length : rowLengths)
    {
        const auto source = testRow<double> ((std::size_t) length, 6);
        auto inPlace = source;
        // For length 0 both rows are empty, so only the calls with n 0 run and nothing is
        // compared.
        std::vector<double> outOfPlace ((std::size_t) length);

        VectorOps::tanh (inPlace.data(), length);
        VectorOps::tanh (outOfPlace.data(), source.data(), length);

        for (std::size_t i = 0; i < source.size(); ++i)
            ASSERT_TRUE (sameBitsOrBothNaN (inPlace[i], outOfPlace[i])) << "length " << length << ", element " << i;
    }
}

TEST (VectorOpsTanh, EveryBuildGivesTheSameBits)
{
    std::vector<double> arguments;

    // A coarser 2^-12 grid gives 204,801 arguments, then the geometric sweep and a seeded row with
    // NaN, infinities and signed zeros are added.
    for (double x = -25.0; x <= 25.0; x += 1.0 / 4096.0)
        arguments.push_back (x);

    for (double x = std::numeric_limits<double>::min(); x < 1.0e300; x *= 1.01)
    {
        arguments.push_back (x);
        arguments.push_back (-x);
    }

    const auto specials = testRow<double> (1001, 7);
    arguments.insert (arguments.end(), specials.begin(), specials.end());

    std::vector<std::vector<double>> results;

    for (auto level : availableSimdLevels())
    {
        const ScopedSimdLevel scoped (level);
        auto outOfPlace = arguments;
        auto inPlace = arguments;

        // Odd starts and lengths, so that every build runs its tail loops too.
        VectorOps::tanh (outOfPlace.data() + 1, arguments.data() + 1, (int) arguments.size() - 3);
        // Both calls leave element 0 and the last two elements untouched, holding the argument
        // values in both copies, so the comparisons cover them unchanged.
        VectorOps::tanh (inPlace.data() + 1, (int) inPlace.size() - 3);

        EXPECT_TRUE (sameBitsOrBothNaN (inPlace, outOfPlace)) << simdLevelName (level);
        results.push_back (outOfPlace);
    }

    // results[0] is the first level's output and serves as the baseline. results[k] pairs with
    // availableSimdLevels()[k] only while that function lists the same levels in the same order on
    // each call.
    for (std::size_t k = 1; k < results.size(); ++k)
    {
        std::size_t differing = 0;

        for (std::size_t i = 0; i < arguments.size(); ++i)
            differing += std::memcmp (&results[0][i], &results[k][i], sizeof (double)) != 0 ? 1 : 0;

        EXPECT_EQ (differing, 0u) << simdLevelName (availableSimdLevels()[k]) << " against the baseline build";
    }
}
