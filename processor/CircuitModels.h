#pragma once

// The circuit models the processor runs: the compressor/limiter, the output transformer and the
// oversampler of the signal-processing core.

#include "OrvaneK77RTransfo.h"
#include "OverSampler.h"
#include "TQRK77RCompressor.h"

/** The oversampler type of the processor. */
using OrvaneOverSampler = TQR::OverSampler<TQR::MultiRateFIRIPPResamplerChannel>;
