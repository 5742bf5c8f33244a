#pragma once

// The circuit models the processor runs: the compressor/limiter, the output transformer and the
// oversampler of the signal-processing core. Each comes from the core when its header is there,
// else from the pass-through stand-ins.

#if __has_include("TQRK77RCompressor.h")
 #include "TQRK77RCompressor.h"
 #define ORVANE_HAS_COMPRESSOR_MODEL 1
#else
 #define ORVANE_HAS_COMPRESSOR_MODEL 0
#endif

#if __has_include("OrvaneK77RTransfo.h")
 #include "OrvaneK77RTransfo.h"
 #define ORVANE_HAS_TRANSFORMER_MODEL 1
#else
 #define ORVANE_HAS_TRANSFORMER_MODEL 0
#endif

#if __has_include("OverSampler.h")
 #include "OverSampler.h"
 #define ORVANE_HAS_OVERSAMPLER 1
#else
 #define ORVANE_HAS_OVERSAMPLER 0
#endif

#if ! (ORVANE_HAS_COMPRESSOR_MODEL && ORVANE_HAS_TRANSFORMER_MODEL && ORVANE_HAS_OVERSAMPLER)
 #include "ModelStandIns.h"
#endif

/** The oversampler type of the processor. */
using OrvaneOverSampler = TQR::OverSampler<TQR::MultiRateFIRIPPResamplerChannel>;
