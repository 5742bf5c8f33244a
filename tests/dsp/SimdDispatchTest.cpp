/*
 * Checks that the active SIMD build matches the best one the host supports by default, that
 * ScopedSimdLevel lowers it and then restores it, and that setActive cannot raise it above
 * getSupported.
 */
#include "SimdDispatch.h"

#include "SimdTestSupport.h"

#include <gtest/gtest.h>

TEST (SimdDispatch, RunsTheBestSupportedBuildUnlessLowered)
{
    EXPECT_EQ (TQR::SimdDispatch::getActive(), TQR::SimdDispatch::getSupported());

    {
        const ScopedSimdLevel scoped (TQR::SimdLevel::baseline);
        EXPECT_EQ (TQR::SimdDispatch::getActive(), TQR::SimdLevel::baseline);
        EXPECT_FALSE (TQR::SimdDispatch::useAvx2());
    }

    EXPECT_EQ (TQR::SimdDispatch::getActive(), TQR::SimdDispatch::getSupported());
}

TEST (SimdDispatch, NeverRaisedAboveWhatTheHostSupports)
{
    const ScopedSimdLevel scoped (TQR::SimdLevel::baseline);

    // A request for AVX2 yields only what the host supports.
    EXPECT_EQ (TQR::SimdDispatch::setActive (TQR::SimdLevel::avx2), TQR::SimdDispatch::getSupported());
    EXPECT_EQ (TQR::SimdDispatch::useAvx2(), TQR::SimdDispatch::getSupported() == TQR::SimdLevel::avx2);
}
