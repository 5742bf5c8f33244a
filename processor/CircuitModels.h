#pragma once

// The circuit models the processor runs: the compressor/limiter, the output transformer and the
// oversampler of the signal-processing core. Each comes from the core when the build finds its
// header there (processor/CMakeLists.txt defines ORVANE_HAS_...; a definition on the command line,
// unlike __has_include, also keeps compiler caches from serving objects built without it), else
// from the pass-through stand-ins.

#if ORVANE_HAS_COMPRESSOR_MODEL
#include "TQRK77RCompressor.h"
#endif

#if ORVANE_HAS_TRANSFORMER_MODEL
#include "OrvaneK77RTransfo.h"
#endif

#if ORVANE_HAS_OVERSAMPLER
#include "OverSampler.h"
#endif

#if ! (ORVANE_HAS_COMPRESSOR_MODEL && ORVANE_HAS_TRANSFORMER_MODEL && ORVANE_HAS_OVERSAMPLER)
#include "ModelStandIns.h"
#endif

/** The oversampler type of the processor. */
using OrvaneOverSampler = TQR::OverSampler<TQR::MultiRateFIRIPPResamplerChannel>;
