#pragma once

// Runs a benchmark under a chosen build of the core's dispatched loops (see SimdDispatch.h), so
// that one run shows the baseline (SSE2) and the AVX2 figures side by side.

#include "SimdDispatch.h"

#include <benchmark/benchmark.h>

/** Sets the build chosen by a benchmark argument (0 baseline, 1 AVX2) for the benchmark's scope;
    skips the benchmark when the host has no AVX2. */
class BenchSimdLevel
{
public:
    BenchSimdLevel (benchmark::State& state, long argument)
        : previous (TQR::SimdDispatch::getActive())
    {
        const auto wanted = argument != 0 ? TQR::SimdLevel::avx2 : TQR::SimdLevel::baseline;

        if (TQR::SimdDispatch::setActive (wanted) != wanted)
            state.SkipWithError ("the host has no AVX2");
    }

    ~BenchSimdLevel() { TQR::SimdDispatch::setActive (previous); }

    BenchSimdLevel (const BenchSimdLevel&) = delete;
    BenchSimdLevel& operator= (const BenchSimdLevel&) = delete;

private:
    TQR::SimdLevel previous;
};
