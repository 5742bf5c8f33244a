#pragma once

// The circuit models the processor runs: the compressor/limiter, the output transformer and the
// oversampler of the signal-processing core.

#if __has_include("TQRK77RCompressor.h")
 #include "TQRK77RCompressor.h"
 #include "TQRK77RTransfo.h"
 #include "Oversample.h"
 #define ORVANE_HAS_CIRCUIT_MODELS 1
#else
 #include "ModelStandIns.h"
 #define ORVANE_HAS_CIRCUIT_MODELS 0
#endif

/** The oversampler type of the processor. */
using OrvaneOverSampler = TQR::OverSampler<TQR::MultiRateFIRIPPResamplerChannel>;
