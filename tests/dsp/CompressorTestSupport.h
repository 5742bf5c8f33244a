#pragma once

// Signals, settings and small helpers shared by the circuit model's tests.

#include "TQRK77RCompressor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace CompressorTestSupport
{
constexpr double twoPi = 6.283185307179586;

/** Calibration gain for 22 dBu at 0 dBFS: full scale reaches the model as 14.5075. */
constexpr double calibration = OrvaneK77RData::defaultCalibrationGain;

/** Multi-channel audio, one row per channel. */
using Channels = std::vector<std::vector<float>>;

/** The "Drums Crush" factory program. */
inline OrvaneK77RData drumsCrush()
{
    OrvaneK77RData settings;
    settings.mixAmount = 1.0;
    settings.hpfFrequency = 103.0;
    settings.limitMode = 1;
    settings.compressMode = 1;
    settings.ratioIndex = 2;
    settings.thresholdDb = -2.0;
    settings.gainDb = 6.0;
    settings.compRecoveryIndex = 0;
    settings.limitLevelDb = 5.5;
    settings.limitRecoveryIndex = 0;
    return settings;
}

/** A record with both detectors off and the side-chain high-pass off. */
inline OrvaneK77RData detectorsOff()
{
    OrvaneK77RData settings;
    settings.compressMode = 0;
    settings.limitMode = 0;
    return settings;
}

/** Prepares a model as the processor does: prepare, update, then snap both ramps. */
inline void prepareModel (TQRK77RCompressor& model, double rate, int numChannels, const OrvaneK77RData& settings, int maxBlockSize = 0)
{
    model.prepareToPlay (rate, numChannels, maxBlockSize);
    model.update (settings);
    model.driveRamp.snap (model.sampleRate);
    model.mixRamp.snap (model.sampleRate);
}

/** A model on the heap (it holds a 128 kB table), prepared as prepareModel() prepares it. */
inline std::unique_ptr<TQRK77RCompressor> makeModel (double rate, int numChannels, const OrvaneK77RData& settings, int maxBlockSize = 0)
{
    auto model = std::make_unique<TQRK77RCompressor>();
    prepareModel (*model, rate, numChannels, settings, maxBlockSize);
    return model;
}

/** A drum-like pattern at the given rate: a falling 60 Hz kick decaying in 120 ms on every
    half second, a noise burst decaying in 60 ms on the off-beats and a quiet noise bed, peaking
    near `peak` (model units); every channel has its own noise. */
inline Channels drumPattern (double rate, int numChannels, double seconds, double peak, unsigned seed = 7)
{
    const auto length = (size_t) (seconds * rate);
    Channels rows ((size_t) numChannels, std::vector<float> (length));
    std::mt19937 generator (seed);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    const auto beat = (size_t) (0.5 * rate);

    for (size_t n = 0; n < length; ++n)
    {
        const double sinceKick = (double) (n % beat) / rate;
        const double sinceSnare = (double) ((n + beat / 2) % beat) / rate;
        const double kickPhase = twoPi * (45.0 * sinceKick + 0.75 * (1.0 - std::exp (-sinceKick / 0.05)));
        const double kick = std::exp (-sinceKick / 0.12) * std::sin (kickPhase);
        const double snareEnvelope = 0.6 * std::exp (-sinceSnare / 0.06);

        for (auto& row : rows)
            row[n] = (float) (peak * (kick + snareEnvelope * noise (generator) + 0.006 * noise (generator)));
    }

    return rows;
}

/** A sine of the given peak and frequency. */
inline std::vector<float> sine (double rate, double frequency, double peak, size_t length, double phase = 0.0)
{
    std::vector<float> x (length);

    for (size_t n = 0; n < length; ++n)
        x[n] = (float) (peak * std::sin (twoPi * frequency * (double) n / rate + phase));

    return x;
}

/** Pointers to the rows of a set of channels, starting at sample offset. */
inline std::vector<float*> pointers (Channels& rows, size_t offset = 0)
{
    std::vector<float*> result;

    for (auto& row : rows)
        result.push_back (row.data() + offset);

    return result;
}

/** Runs a model in place over samples begin ... end of the rows (to their end by default) in
    blocks of blockSize; the rows after the model's main channels are its external side chain. */
inline void runBlocks (TQRK77RCompressor& model, Channels& rows, int blockSize = 512, int numExternal = 0, size_t begin = 0, size_t end = SIZE_MAX)
{
    end = std::min (end, rows[0].size());

    for (size_t position = begin; position < end; position += (size_t) blockSize)
    {
        auto channels = pointers (rows, position);
        model.processSamples (channels.data(), (int) std::min ((size_t) blockSize, end - position), numExternal);
    }
}

/** Root mean square of x[begin ... end). */
inline double rms (const std::vector<float>& x, size_t begin, size_t end)
{
    double sum = 0.0;

    for (size_t n = begin; n < end; ++n)
        sum += (double) x[n] * (double) x[n];

    return std::sqrt (sum / (double) (end - begin));
}

/** Decibels of a factor. */
inline double decibels (double factor)
{
    return 20.0 * std::log10 (factor);
}
/** A model rate (host rate times oversampling factor) and compressor attack (1 Slow, 2 Fast). */
struct RateAndAttack
{
    double rate;
    int compressMode;
};

inline void PrintTo (const RateAndAttack& param, std::ostream* os)
{
    *os << (param.compressMode == 2 ? "Fast" : "Slow") << " at " << param.rate << " Hz";
}

/** A test name for a case: "FastAt48000Hz". */
inline std::string nameOf (const RateAndAttack& param)
{
    return std::string (param.compressMode == 2 ? "Fast" : "Slow") + "At" + std::to_string ((int) param.rate) + "Hz";
}

/** Both attacks, Fast first, at each of the given model rates. */
template <size_t numRates>
std::vector<RateAndAttack> bothAttacksAt (const double (&rates)[numRates])
{
    std::vector<RateAndAttack> cases;

    for (int mode : { 2, 1 })
        for (double rate : rates)
            cases.push_back ({ rate, mode });

    return cases;
}
} // namespace CompressorTestSupport
