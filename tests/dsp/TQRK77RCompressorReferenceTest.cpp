// The optimised block processing of the circuit model against the literal reference in
// CompressorReference.h: over varied settings, channel counts, side-chain modes, rates and
// block sizes, with settings changing back and forth while the ramps run, every output sample, every capacitor
// voltage, the last gain and every meter must agree bit for bit.

#include "CompressorReference.h"
#include "CompressorTestSupport.h"
#include "SimdTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

using namespace CompressorTestSupport;

namespace
{
struct ReferenceCase
{
    std::string name;
    double rate;
    int numChannels;
    int numExternal;
    OrvaneK77RData settings;
    OrvaneK77RData laterSettings; // taken up after a third, while processing goes on; the first settings come back after two thirds
    double peak; // of the drum pattern, in model units
    std::vector<int> blockSizes; // used in turn
    int reservedBlockSize; // handed to prepareToPlay (0: the default)
    bool toneBurst = false; // a 1 kHz tone of the peak from a tenth of a second on, instead of the drums
    bool followedNeverHeld = false; // the compressor's side chain reaches its curve's continuation, never the held part: compared with the curve followed without any hold
    bool heldAtLastEntry = false; // the compressor's side chain reaches above the range of the 1.5:1 curve, which holds its last entry there
};

bool sameBits (double a, double b)
{
    return std::memcmp (&a, &b, sizeof (double)) == 0;
}

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

// The model sets tracking and pre-detector voltages below its state floor to 0 at the end of a
// block, where the reference lets them decay on: the only difference allowed, and one that
// never reaches the audio.
bool sameOrFlushed (double optimised, double reference)
{
    return sameBits (optimised, reference)
           || (optimised == 0.0 && std::abs (reference) < TQRK77RCompressor::stateFloor);
}

// Silence for a tenth of a second, then a 1 kHz tone of the given peak on every channel.
Channels toneBurst (double rate, int numChannels, double seconds, double peak)
{
    const auto length = (size_t) (seconds * rate);
    const auto start = (size_t) (0.1 * rate);
    Channels rows ((size_t) numChannels, std::vector<float> (length, 0.0f));

    for (auto& row : rows)
        for (size_t n = start; n < length; ++n)
            row[n] = (float) (peak * std::sin (twoPi * 1000.0 * (double) (n - start) / rate));

    return rows;
}

const char* ratioNames (int ratioIndex)
{
    const char* const names[] = { "1.5:1", "2:1", "3:1", "4:1", "6:1" };
    return names[ratioIndex];
}

void PrintTo (const ReferenceCase& param, std::ostream* os)
{
    *os << param.name;
}

// Every detector at its most sensitive: 6:1 at -20 dBu, Fast attacks, the lowest limit level.
OrvaneK77RData hardest()
{
    OrvaneK77RData s;
    s.compressMode = 2;
    s.limitMode = 2;
    s.ratioIndex = 4;
    s.thresholdDb = -20.0;
    s.limitLevelDb = 4.0;
    s.compRecoveryIndex = 4;
    s.limitRecoveryIndex = 3;
    return s;
}

// Slow 1.5:1 at +10 dBu, the longest recovery, part mix, the highest side-chain high-pass.
OrvaneK77RData gentle()
{
    OrvaneK77RData s;
    s.compressMode = 1;
    s.ratioIndex = 0;
    s.thresholdDb = 10.0;
    s.compRecoveryIndex = 3;
    s.mixAmount = 0.4;
    s.hpfFrequency = 400.0;
    return s;
}

OrvaneK77RData limiterOnly()
{
    OrvaneK77RData s;
    s.compressMode = 0;
    s.limitMode = 2;
    s.limitRecoveryIndex = 1;
    s.limitLevelDb = 6.5;
    return s;
}

// Drums Crush mixed in parallel with the most make-up, 4:1, automatic limiter recovery and
// the high-pass off.
OrvaneK77RData parallel()
{
    auto s = drumsCrush();
    s.mixAmount = 0.5;
    s.gainDb = 20.0;
    s.ratioIndex = 3;
    s.compRecoveryIndex = 2;
    s.limitRecoveryIndex = 3;
    s.hpfFrequency = 20.0;
    return s;
}

// The factory settings with the ratio of the index (3:1 at -4 dBu, Fast, automatic recovery).
OrvaneK77RData defaultsAtRatio (int ratioIndex)
{
    OrvaneK77RData s;
    s.ratioIndex = ratioIndex;
    return s;
}

// The factory settings with the limiter on Slow, automatic recovery, at +4 dBu.
OrvaneK77RData slowAutoLimiter()
{
    OrvaneK77RData s;
    s.limitMode = 1;
    s.limitRecoveryIndex = 3;
    s.limitLevelDb = 4.0;
    return s;
}

std::vector<ReferenceCase> referenceCases()
{
    const auto crush = drumsCrush();
    const OrvaneK77RData defaults;
    const auto off = detectorsOff();

    std::vector<ReferenceCase> cases {
        { "DrumsCrushStereo", 48000.0, 2, 0, crush, parallel(), 14.5, { 512 }, 0 },
        { "DrumsCrushOddBlocks", 44100.0, 2, 0, crush, gentle(), 14.5, { 1, 7, 64, 333, 2 }, 0 },
        { "DefaultsMono", 48000.0, 1, 0, defaults, limiterOnly(), 8.0, { 256, 100 }, 0 },
        { "HardestHitSixPasses", 48000.0, 2, 0, hardest(), crush, 14.5075, { 512, 31 }, 0 },
        { "HardestHitOversampled", 768000.0, 2, 0, hardest(), parallel(), 14.5075, { 8192, 1000 }, 0 },
        { "GentleParallel", 96000.0, 2, 0, gentle(), hardest(), 4.0, { 480 }, 0 },
        { "LimiterOnly", 48000.0, 2, 0, limiterOnly(), off, 20.0, { 128, 512 }, 0 },
        { "DetectorsOffThenOn", 48000.0, 2, 0, off, crush, 10.0, { 512 }, 0 },
        { "ExternalMono", 48000.0, 2, 1, crush, hardest(), 1.0, { 512, 17 }, 0 },
        { "ExternalStereo", 48000.0, 2, 2, parallel(), limiterOnly(), 1.2, { 300 }, 0 },
        { "ExternalIntoMono", 88200.0, 1, 2, hardest(), gentle(), 0.7, { 64 }, 0 },
        { "ThreeChannels", 48000.0, 3, 0, crush, hardest(), 12.0, { 512, 5 }, 0 },
        { "BlocksLongerThanReserved", 48000.0, 2, 0, crush, parallel(), 14.5, { 100, 3000, 700 }, 128 },
    };

    // Full scale at the factory threshold drives each ratio curve above its range, where a rising
    // curve follows its continuation; at the common host rates and 48 kHz oversampled twice, the
    // model follows it as far as these go, exactly as the curve is defined. The 1.5:1 curve holds
    // its last entry there.
    for (double rate : { 48000.0, 44100.0, 96000.0 })
    {
        const auto at = rate == 48000.0 ? std::string() : "At" + std::to_string ((int) rate) + "Hz";
        const std::vector<ReferenceCase> fullScale {
            { "FullScaleStepAt1_5To1", rate, 2, 0, defaultsAtRatio (0), defaultsAtRatio (0), calibration, { 300 }, 0, true, false, true },
            { "FullScaleStepAt2To1", rate, 2, 0, defaultsAtRatio (1), defaultsAtRatio (1), calibration, { 300 }, 0, true, true },
            { "FullScaleStepAt3To1", rate, 2, 0, defaultsAtRatio (2), defaultsAtRatio (2), calibration, { 300 }, 0, true, true },
            { "FullScaleStepAt4To1", rate, 2, 0, defaultsAtRatio (3), defaultsAtRatio (3), calibration, { 300 }, 0, true, true },
            { "FullScaleStepAt6To1", rate, 2, 0, defaultsAtRatio (4), defaultsAtRatio (4), calibration, { 300 }, 0, true, true },
            { "FullScaleStepSlowAutoLimiter", rate, 2, 0, slowAutoLimiter(), slowAutoLimiter(), calibration, { 300 }, 0, true, true },
            { "DrumsAtFullScale", rate, 2, 0, defaults, defaults, calibration, { 300 }, 0, false, true },
        };

        for (auto c : fullScale)
        {
            c.name += at;
            cases.push_back (c);
        }
    }

    return cases;
}

class CompressorMatchesReference : public testing::TestWithParam<ReferenceCase>
{
};

void checkAgainstReference (const ReferenceCase& param)
{
    const double seconds = 2.0;

    CompressorReference::continuationCounts = {};
    CompressorReference::followWithoutHold = param.followedNeverHeld;
    auto optimised = makeModel (param.rate, param.numChannels, param.settings, param.reservedBlockSize);
    auto reference = makeModel (param.rate, param.numChannels, param.settings, param.reservedBlockSize);

    auto input = param.toneBurst ? toneBurst (param.rate, param.numChannels + param.numExternal, seconds, param.peak)
                                 : drumPattern (param.rate, param.numChannels + param.numExternal, seconds, param.peak);
    auto optimisedRows = input;
    auto referenceRows = input;
    const auto length = input[0].size();

    size_t position = 0;
    size_t blockIndex = 0;
    int changes = 0;

    while (position < length)
    {
        const auto blockSize = std::min ((size_t) param.blockSizes[blockIndex++ % param.blockSizes.size()], length - position);

        if (changes < 2 && position >= length * (size_t) (changes + 1) / 3)
        {
            const auto& settings = changes == 0 ? param.laterSettings : param.settings;
            optimised->update (settings);
            reference->update (settings);
            ++changes;
        }

        auto optimisedPointers = pointers (optimisedRows, position);
        auto referencePointers = pointers (referenceRows, position);
        optimised->processSamples (optimisedPointers.data(), (int) blockSize, param.numExternal);
        CompressorReference::processSamples (*reference, referencePointers.data(), (int) blockSize, param.numExternal);

        for (size_t c = 0; c < input.size(); ++c)
            for (size_t i = position; i < position + blockSize; ++i)
                ASSERT_TRUE (sameBits (optimisedRows[c][i], referenceRows[c][i]))
                    << "channel " << c << ", sample " << i << ": " << optimisedRows[c][i] << " against " << referenceRows[c][i];

        ASSERT_TRUE (sameBits (optimised->lastGain, reference->lastGain)) << "after sample " << position + blockSize;
        ASSERT_TRUE (sameBits (optimised->compressorCap.state, reference->compressorCap.state)) << "after sample " << position + blockSize;
        ASSERT_TRUE (sameOrFlushed (optimised->compressorAutoCap.state, reference->compressorAutoCap.state)) << "after sample " << position + blockSize;
        ASSERT_TRUE (sameBits (optimised->limiterCap.state, reference->limiterCap.state)) << "after sample " << position + blockSize;
        ASSERT_TRUE (sameOrFlushed (optimised->limiterAutoCap.state, reference->limiterAutoCap.state)) << "after sample " << position + blockSize;
        ASSERT_TRUE (sameOrFlushed (optimised->limiterPreCap.state, reference->limiterPreCap.state)) << "after sample " << position + blockSize;

        for (size_t c = 0; c < optimised->channelMeters.size(); ++c)
            ASSERT_TRUE (sameBits (optimised->channelMeters[c].value, reference->channelMeters[c].value)) << "meter " << c;

        position += blockSize;
    }

    // The external side chain is only read.
    for (size_t c = (size_t) param.numChannels; c < input.size(); ++c)
        EXPECT_EQ (optimisedRows[c], input[c]) << "external channel " << c;

    CompressorReference::followWithoutHold = false;

    // Full scale drives the compressor's side chain onto the continuation of its curve, and not
    // as far as where the model holds it.
    if (param.followedNeverHeld)
    {
        EXPECT_GT (CompressorReference::continuationCounts.followed, 0) << "the curve's continuation was never reached";
        EXPECT_EQ (CompressorReference::continuationCounts.held, 0) << "the side chain reached where the model holds the curve";
    }

    if (param.heldAtLastEntry)
    {
        EXPECT_GT (CompressorReference::continuationCounts.held, 0) << "the side chain never reached above the curve's range";
    }
}
} // namespace

TEST_P (CompressorMatchesReference, EverySampleAndStateBitForBit)
{
    checkAgainstReference (GetParam());
}

// The model's loops also run in an SSE2 build, on hosts without AVX2 (and in the build above
// where the host has no AVX2 either): the same bits there.
TEST_P (CompressorMatchesReference, EverySampleAndStateBitForBitInTheBaselineBuild)
{
    const ScopedSimdLevel baseline (TQR::SimdLevel::baseline);
    checkAgainstReference (GetParam());
}

INSTANTIATE_TEST_SUITE_P (VariedSettings,
                          CompressorMatchesReference,
                          testing::ValuesIn (referenceCases()),
                          [] (const testing::TestParamInfo<ReferenceCase>& info)
                          { return info.param.name; });

// The compressor's side chain swept from the top of its curve's range to a hundred times it and to
// infinity (a constant external side chain, the level counted at the rest gain), at each ratio and
// the lowest threshold, from a fresh preparation: the model agrees with the reference bit for bit
// all the way, and at every ratio (the 1.5:1 curve holding its last entry) a louder side chain
// never lets the compressor go: the output (a quiet tone through the gain element) is never
// louder than at the quietest level of the sweep, at any sample, and from the first millisecond
// on never louder than at the level below. (Within the first millisecond after the preparation,
// from its gain of 1, the six passes of the gain solve have not settled where the side chain is
// far above the curve's range, and a louder side chain can leave single samples up to some 7 %
// louder than the level below.)
TEST (CompressorMatchesReference, SideChainSweptFarAboveTheCurve)
{
    const double rate = 48000.0;
    const auto length = (size_t) (0.03 * rate);
    const int blockSize = 300;
    const int numLevels = 40;

    for (int r = 0; r < RatioTable::numRatios; ++r)
    {
        auto settings = OrvaneK77RData {};
        settings.ratioIndex = r;
        settings.thresholdDb = -20.0;
        settings.compRecoveryIndex = 0;

        std::vector<float> previousOutput;
        std::vector<float> quietestOutput;
        CompressorReference::continuationCounts = {};
        const auto settled = (size_t) (0.001 * rate);

        for (int l = 0; l <= numLevels; ++l)
        {
            auto optimised = makeModel (rate, 1, settings);
            auto reference = makeModel (rate, 1, settings);
            const double top = (double) optimised->ratioTable.maxInput / (optimised->restGain * optimised->thresholdGain * optimised->calibrationGain);
            const float level = l < numLevels ? (float) (top * std::pow (100.0, (double) l / (numLevels - 1))) : std::numeric_limits<float>::infinity();

            Channels optimisedRows { sine (rate, 1000.0, 0.1, length), std::vector<float> (length, level) };
            auto referenceRows = optimisedRows;

            for (size_t position = 0; position < length; position += blockSize)
            {
                const auto n = (int) std::min ((size_t) blockSize, length - position);
                auto optimisedPointers = pointers (optimisedRows, position);
                auto referencePointers = pointers (referenceRows, position);
                optimised->processSamples (optimisedPointers.data(), n, 1);
                CompressorReference::processSamples (*reference, referencePointers.data(), n, 1);

                ASSERT_TRUE (sameBits (optimised->lastGain, reference->lastGain)) << ratioNames (r) << ", level " << level << ", after sample " << position + (size_t) n;
                ASSERT_TRUE (sameBits (optimised->compressorCap.state, reference->compressorCap.state)) << ratioNames (r) << ", level " << level;
                ASSERT_TRUE (sameOrFlushed (optimised->compressorAutoCap.state, reference->compressorAutoCap.state)) << ratioNames (r) << ", level " << level;

                for (size_t i = position; i < position + (size_t) n; ++i)
                    ASSERT_TRUE (sameBits (optimisedRows[0][i], referenceRows[0][i])) << ratioNames (r) << ", level " << level << ", sample " << i;
            }

            if (! previousOutput.empty())
                for (size_t i = 0; i < length; ++i)
                {
                    ASSERT_LE (std::abs (optimisedRows[0][i]), std::abs (quietestOutput[i])) << ratioNames (r) << ", level " << level << " compresses less than the quietest level at sample " << i;

                    if (i >= settled)
                    {
                        ASSERT_LE (std::abs (optimisedRows[0][i]), std::abs (previousOutput[i])) << ratioNames (r) << ", level " << level << " compresses less than the level below it at sample " << i;
                    }
                }

            if (quietestOutput.empty())
                quietestOutput = optimisedRows[0];

            previousOutput = optimisedRows[0];
        }

        // The rising curves are followed above their range and held further up; the 1.5:1 curve
        // holds from its last entry on.
        if (r > 0)
        {
            EXPECT_GT (CompressorReference::continuationCounts.followed, 0) << ratioNames (r);
        }
        else
        {
            EXPECT_EQ (CompressorReference::continuationCounts.followed, 0) << ratioNames (r);
        }

        EXPECT_GT (CompressorReference::continuationCounts.held, 0) << ratioNames (r);
    }
}

// A full-scale 100 Hz square through 1.5:1 at -20 dBu drives the side chain far above the
// curve's range: the model agrees bit for bit with the reference holding the curve's last entry
// there, and compresses it by some 10 dB. Followed down as its continuation is defined, the curve
// would come below the rest voltage and let the compressor go: the reference reading it that way
// passes the square with less than half a dB of reduction.
TEST (CompressorMatchesReference, The1_5To1CurveHoldsWhereItsContinuationAsDefinedLetsGo)
{
    const double rate = 48000.0;
    const auto length = (size_t) (0.25 * rate);
    const auto window = (size_t) (0.02 * rate);

    OrvaneK77RData settings;
    settings.ratioIndex = 0;
    settings.thresholdDb = -20.0;
    settings.compRecoveryIndex = 0;

    std::vector<float> square (length);
    for (size_t n = 0; n < length; ++n)
        square[n] = (n / 240) % 2 == 0 ? (float) calibration : (float) -calibration;

    // The output's level over the last two periods, from the optimised model or the reference
    // with the falling curve held or followed.
    const auto render = [&] (bool optimised, bool hold)
    {
        auto model = makeModel (rate, 1, settings);
        Channels rows { square };
        CompressorReference::holdFallingCurve = hold;

        for (size_t position = 0; position < length; position += 480)
        {
            auto channels = pointers (rows, position);
            const auto n = (int) std::min ((size_t) 480, length - position);

            if (optimised)
                model->processSamples (channels.data(), n, 0);
            else
                CompressorReference::processSamples (*model, channels.data(), n, 0);
        }

        CompressorReference::holdFallingCurve = true;
        return rows[0];
    };

    const auto rest = [&]
    {
        auto off = settings;
        off.compressMode = 0;
        auto model = makeModel (rate, 1, off);
        Channels rows { square };
        runBlocks (*model, rows, 480);
        return rms (rows[0], length - window, length);
    }();

    const auto reductionOf = [&] (const std::vector<float>& y)
    { return -decibels (rms (y, length - window, length) / (rest * std::pow (10.0, settings.gainDb / 20.0))); };

    CompressorReference::continuationCounts = {};
    const auto optimised = render (true, true);
    const auto held = render (false, true);
    EXPECT_GT (CompressorReference::continuationCounts.held, 0);
    EXPECT_EQ (CompressorReference::continuationCounts.followed, 0);

    CompressorReference::continuationCounts = {};
    const auto followed = render (false, false);
    EXPECT_GT (CompressorReference::continuationCounts.followed, 0);
    EXPECT_EQ (CompressorReference::continuationCounts.held, 0);

    for (size_t i = 0; i < length; ++i)
        ASSERT_TRUE (sameBits (optimised[i], held[i])) << "sample " << i << ": " << optimised[i] << " against " << held[i];

    EXPECT_GT (reductionOf (optimised), 9.0);
    EXPECT_LT (reductionOf (followed), 0.5);
}
