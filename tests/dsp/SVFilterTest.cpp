/*
 * Checks the state-variable filter stages against their design formulas and against a plain
 * sample-by-sample reference. The first tests build single SVFilter stages, call prepare with a
 * sample rate and channel count, and then measure settled, sine or impulse gains, or compare whole
 * blocks exactly. The later tests call the static chain kernels processChain and processChainPair
 * directly. They pass arrays of SVFilterState pointers made by SVFilterBase::design, and compare
 * both the output and the integrator states bit for bit with referenceStage run one stage after
 * another. Each chain test repeats under every SIMD build the host offers, selected through
 * ScopedSimdLevel.
 */
#include "SVFilter.h"
#include "FilterTestSupport.h"
#include "SimdTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

using namespace FilterTestSupport;

namespace
{
// Passes a length through to uniformNoise with amplitude 1 and seed 1 as defaults, so most tests
// only name the length; callers that need two different rows pass their own seeds.
std::vector<float> noise (size_t numSamples, float amplitude = 1.0f, unsigned seed = 1)
{
    return uniformNoise (numSamples, amplitude, seed);
}

// Runs a constant (or, with alternate set, a +-value square at Nyquist) until the stage has
// settled and returns the last output divided by the last input.
template <typename Stage>
double settledGain (Stage& stage, bool alternate, int numSamples = 48000)
{
    std::vector<float> x ((size_t) numSamples);

    // The test n & 1 picks the odd samples, so with alternate set the row reads 0.5, -0.5, 0.5,
    // ... (a square at half the sample rate); without it every sample is 0.5.
    for (size_t n = 0; n < x.size(); ++n)
        x[n] = alternate && (n & 1) ? -0.5f : 0.5f;

    // The stage works in place, so it processes a copy and x keeps the input to divide by.
    auto y = x;
    stage.process (y.data(), numSamples, 0);
    // With the default even length the last index is odd, so with alternate set x.back() is -0.5,
    // and the sign cancels: a stage that passes Nyquist unchanged gives -0.5 / -0.5 = 1.
    return (double) y.back() / (double) x.back();
}

// The kernels update the states through these addresses, so the vector must not be resized while
// the pointers are in use.
std::vector<TQR::SVFilterState*> pointersTo (std::vector<TQR::SVFilterState>& chain)
{
    std::vector<TQR::SVFilterState*> pointers;

    for (auto& state : chain)
        pointers.push_back (&state);

    return pointers;
}
} // namespace

TEST (SVFilter, PrewarpUsesHyperbolicTangent)
{
    // tan (pi 18000 / 44100) would be about 3.37.
    const auto s = TQR::SVFilterBase::design (TQR::SVLowPass, 18000.0, 0.7, 1.0, 44100.0);
    // Here pi * 18000 / 44100 is about 1.282, and tanh (1.282) is about 0.857; tanh stays below 1
    // however close the corner gets to Nyquist.
    EXPECT_NEAR (s.g, 0.857, 0.001);
    // Exact equality holds only if design evaluates this same expression with std::tanh.
    EXPECT_DOUBLE_EQ (s.g, std::tanh (pi * 18000.0 / 44100.0));
}

TEST (SVFilter, UpdateCoefficientsFollowFromGAndK)
{
    // Walks every type value from SVLowPass to SVHighShelf as an integer and skips SVNone, which
    // has no coefficients to check.
    for (int type = TQR::SVLowPass; type <= TQR::SVHighShelf; ++type)
    {
        if (type == TQR::SVNone)
            continue;

        const auto s = TQR::SVFilterBase::design (type, 230.0, 0.3, 0.9959785837251127, 48000.0);
        EXPECT_EQ (s.type, type);
        // a1 = 1 / (1 + g (g + k)), a2 = g a1 and a3 = g a2 are the three factors that
        // referenceStage uses to form band and low.
        EXPECT_DOUBLE_EQ (s.a1, 1.0 / (1.0 + s.g * (s.g + s.k))) << type;
        EXPECT_DOUBLE_EQ (s.a2, s.g * s.a1) << type;
        EXPECT_DOUBLE_EQ (s.a3, s.g * s.a2) << type;
        // A freshly designed state starts at rest, with both integrators at zero.
        EXPECT_EQ (s.ic1eq, 0.0);
        EXPECT_EQ (s.ic2eq, 0.0);
    }
}

TEST (SVFilter, ShelvesReachTheirPlateausAndTheBellItsCentreGain)
{
    constexpr double sr = 48000.0;

    // The gains include cuts and boosts, both near unity and far from it.
    for (double gain : { 0.25, 0.9440608762859234, 1.0069316688518042, 4.0 })
    {
        TQR::SVFilter<TQR::SVLowShelf> lowShelf (200.0, 0.707, gain);
        lowShelf.prepare (sr, 1);
        // A constant input is DC, which lies deep below the 200 Hz corner, so the low shelf must
        // give its full gain there within a relative 1e-6.
        EXPECT_NEAR (settledGain (lowShelf, false), gain, 1.0e-6 * gain) << "low shelf below the corner, gain " << gain;

        // Calling prepare again clears the memory the previous measurement left, so each
        // measurement starts from rest.
        lowShelf.prepare (sr, 1);
        EXPECT_NEAR (settledGain (lowShelf, true), 1.0, 1.0e-4) << "low shelf at Nyquist, gain " << gain;

        TQR::SVFilter<TQR::SVHighShelf> highShelf (2000.0, 0.707, gain);
        highShelf.prepare (sr, 1);
        // The high shelf mirrors the low one: full gain at Nyquist, and unity at DC on the next
        // line.
        EXPECT_NEAR (settledGain (highShelf, true), gain, 1.0e-6 * gain) << "high shelf at Nyquist, gain " << gain;

        highShelf.prepare (sr, 1);
        EXPECT_NEAR (settledGain (highShelf, false), 1.0, 1.0e-6) << "high shelf at DC, gain " << gain;

        TQR::SVFilter<TQR::SVBell> bell (1000.0, 0.7, gain);
        bell.prepare (sr, 1);
        // The bell is measured with a 1000 Hz sine at its own centre and compared in decibels
        // within 0.01 dB.
        EXPECT_NEAR (toDecibels (sineGain (bell, 1000.0, sr, 0.1, 0.2)), toDecibels (gain), 0.01) << "bell centre, gain " << gain;
    }
}

TEST (SVFilter, BellWithUnityGainIsAnIdentity)
{
    TQR::SVFilter<TQR::SVBell> bell (40.0, 0.7, 1.0);
    bell.prepare (48000.0, 1);

    // Runs 4096 samples of noise through a bell at 40 Hz with unity gain.
    const auto x = noise (4096);
    auto y = x;
    bell.process (y.data(), (int) y.size(), 0);

    // This is exact float equality, so any rounding in the processing path for this design would
    // fail it.
    EXPECT_EQ (y, x);
}

TEST (SVFilter, NoneOutputsSilenceForAnyInput)
{
    TQR::SVFilter<TQR::SVNone> none (1000.0, 0.7, 2.0);
    none.prepare (48000.0, 1);

    auto y = noise (1000, 10.0f);
    // Zero times infinity and zero times NaN are both NaN, so these samples catch an output formed
    // by scaling the input by zero instead of writing zeros.
    y[3] = INFINITY;
    y[7] = NAN;
    none.process (y.data(), (int) y.size(), 0);

    for (auto sample : y)
        ASSERT_EQ (sample, 0.0f);
}

TEST (SVFilter, HighPassBlocksDcAndPeakInvertsIt)
{
    // Both stages share the same corner and damping, so only the output mix differs between them.
    TQR::SVFilter<TQR::SVHighPass> highPass (100.0, 0.796, 1.0);
    TQR::SVFilter<TQR::SVPeak> peak (100.0, 0.796, 1.0);
    highPass.prepare (48000.0, 1);
    peak.prepare (48000.0, 1);

    EXPECT_NEAR (settledGain (highPass, false), 0.0, 1.0e-6);
    // The settled DC gain of the peak type is -1: DC comes out inverted rather than blocked.
    EXPECT_NEAR (settledGain (peak, false), -1.0, 1.0e-6);
}

TEST (SVFilter, ChannelsKeepSeparateMemory)
{
    TQR::SVFilter<TQR::SVBell> stereo (230.0, 0.3, 2.0);
    TQR::SVFilter<TQR::SVBell> mono (230.0, 0.3, 2.0);
    stereo.prepare (48000.0, 2);
    mono.prepare (48000.0, 1);

    const auto left = noise (512, 1.0f, 1);
    const auto right = noise (512, 1.0f, 2);

    // Four blocks let the states carry over, so channel 1 runs between each pair of channel 0
    // blocks; any memory shared between channels would show up as a difference from the mono
    // stage.
    for (int block = 0; block < 4; ++block)
    {
        // The inputs are copied again every block because process overwrites them, while the
        // filter states persist across blocks.
        auto l = left, r = right, m = left;
        stereo.process (l.data(), 512, 0);
        stereo.process (r.data(), 512, 1);
        mono.process (m.data(), 512, 0);
        ASSERT_EQ (l, m) << "channel 1 leaked into channel 0 in block " << block;
    }
}

TEST (SVFilter, BlockSplitDoesNotChangeTheOutput)
{
    TQR::SVFilter<TQR::SVHighShelf> whole (5000.0, 0.5, 0.5);
    TQR::SVFilter<TQR::SVHighShelf> split (5000.0, 0.5, 0.5);
    whole.prepare (96000.0, 1);
    split.prepare (96000.0, 1);

    const auto x = noise (1000);
    auto a = x, b = x;
    whole.process (a.data(), 1000, 0);

    int start = 0;

    // The lengths 1 + 7 + 0 + 480 + 512 add up to the 1000 samples and include an empty block,
    // which must do nothing.
    for (int length : { 1, 7, 0, 480, 512 })
    {
        split.process (b.data() + start, length, 0);
        start += length;
    }

    ASSERT_EQ (start, 1000);
    // Exact equality requires that state carried across block edges gives the same bits as one
    // unbroken pass.
    EXPECT_EQ (a, b);
}

TEST (SVFilter, PrepareAgainClearsTheMemory)
{
    TQR::SVFilter<TQR::SVBell> used (22.5, 5.0, 0.9931160484209338);
    TQR::SVFilter<TQR::SVBell> fresh (22.5, 5.0, 0.9931160484209338);
    // The used stage starts at a different rate, so prepare must both redesign for the new rate
    // and clear the states.
    used.prepare (44100.0, 1);
    fresh.prepare (48000.0, 1);

    auto loud = noise (10000, 4.0f);
    used.process (loud.data(), (int) loud.size(), 0);
    used.prepare (48000.0, 1);

    // Compares 2000 samples of impulse response exactly, so any leftover state from the loud run,
    // or any coefficient left from 44.1 kHz, would show up.
    EXPECT_EQ (impulseResponse (used, 2000), impulseResponse (fresh, 2000));
}

TEST (SVFilter, UnpreparedReleasedOrUnknownChannelsLeaveTheBlockAlone)
{
    TQR::SVFilter<TQR::SVLowPass> stage (1000.0, 0.7, 1.0);
    const auto x = noise (64);
    auto y = x;

    // In each case below process must return without writing to the block.
    stage.process (y.data(), 64, 0);
    EXPECT_EQ (y, x) << "unprepared";

    stage.prepare (48000.0, 2);
    // With two channels prepared, valid indices are 0 and 1, so 2 and -1 are both out of range.
    stage.process (y.data(), 64, 2);
    stage.process (y.data(), 64, -1);
    EXPECT_EQ (y, x) << "channel out of range";

    stage.process (y.data(), 0, 0);
    stage.process (y.data(), -5, 0);
    EXPECT_EQ (y, x) << "empty block";

    stage.release();
    // Releasing drops every channel state, which is why processing afterwards is a no-op.
    EXPECT_EQ (stage.getNumChannelStates(), 0);
    stage.process (y.data(), 64, 0);
    EXPECT_EQ (y, x) << "released";
}

// Long silence after a loud passage must not leave the integrators decaying through subnormal
// numbers, which run many times slower on x86 when the host has not set flush-to-zero. The
// product's colour equaliser stages at 44.1 kHz decay from full scale to the subnormal range
// within about a minute.
TEST (SVFilter, SilenceAfterALoudSignalLeavesNoSubnormalState)
{
    constexpr double sr = 44100.0;
    constexpr int blockSize = 512;

    TQR::SVFilter<TQR::SVHighPass> highPass (9.5, 0.796, 1.0);
    TQR::SVFilter<TQR::SVBell> bell22 (22.5, 5.0, 0.9931160484209338);
    TQR::SVFilter<TQR::SVBell> bell40 (40.0, 0.7, 1.0069316688518042);
    TQR::SVFilter<TQR::SVLowShelf> lowShelf (20.0, 0.5, 0.9440608762859234);
    TQR::SVFilterBase* stages[] = { &highPass, &bell22, &bell40, &lowShelf };

    for (auto* stage : stages)
    {
        stage->prepare (sr, 1);

        // Drives the stage with one second of noise at amplitude 30 so that the integrators start
        // far from zero.
        auto loud = noise ((size_t) sr, 30.0f);
        stage->process (loud.data(), (int) loud.size(), 0);

        std::vector<float> silence (blockSize);
        // 120 * 44100 / 512 = 10335.94, truncated to 10335 blocks, just under two minutes of
        // silence.
        const auto blocks = (int) (120.0 * sr / blockSize);

        for (int block = 0; block < blocks; ++block)
        {
            // The block is refilled each time because process writes its output into silence.
            std::fill (silence.begin(), silence.end(), 0.0f);
            stage->process (silence.data(), blockSize, 0);

            // Checking after every block matters because the stages flush small states only at
            // block ends, which is the moment the state is visible here.
            const auto* s = stage->getChannelState (0);
            ASSERT_NE (std::fpclassify (s->ic1eq), FP_SUBNORMAL) << "type " << stage->type << ", block " << block;
            ASSERT_NE (std::fpclassify (s->ic2eq), FP_SUBNORMAL) << "type " << stage->type << ", block " << block;
        }

        // Two minutes of silence brings every one of them to rest.
        EXPECT_EQ (stage->getChannelState (0)->ic1eq, 0.0) << "type " << stage->type;
        EXPECT_EQ (stage->getChannelState (0)->ic2eq, 0.0) << "type " << stage->type;
    }
}

//==============================================================================
namespace
{
// One stage over a block, sample by sample, in the model's order of operations, its states
// flushed at the end as the stages do: the literal form of what the stage kernels compute.
void referenceStage (TQR::SVFilterState& s, std::vector<float>& data)
{
    // Works in double and rounds to float only when the output is written, so the kernels must do
    // the same to match bit for bit.
    for (auto& sample : data)
    {
        const auto x = (double) sample;
        // The input minus the second integrator drives both new outputs, with a1, a2 and a3 from
        // design weighting them.
        const auto u = x - s.ic2eq;
        const auto band = s.a1 * s.ic1eq + s.a2 * u;
        const auto low = s.ic2eq + s.a2 * s.ic1eq + s.a3 * u;
        // Each integrator becomes twice its new output minus its old value, which keeps the state
        // in the form the next sample expects.
        s.ic1eq = 2.0 * band - s.ic1eq;
        s.ic2eq = 2.0 * low - s.ic2eq;
        // The grouping, m1 band + m0 x first and then + m2 low, fixes the rounding; floating-point
        // addition is not associative, so the kernels must add in this same order.
        sample = (float) ((s.m1 * band + s.m0 * x) + s.m2 * low);
    }

    // Values below stateFloor are set to zero once per block, not per sample, so within a block
    // the states may still become tiny.
    for (auto* state : { &s.ic1eq, &s.ic2eq })
        if (std::abs (*state) < TQR::SVFilterBase::stateFloor)
            *state = 0.0;
}

bool sameState (const TQR::SVFilterState& a, const TQR::SVFilterState& b)
{
    // Only the two integrators are compared; the coefficients never change during processing.
    return sameBitsOrBothNaN (std::vector<double> { a.ic1eq, a.ic2eq }, std::vector<double> { b.ic1eq, b.ic2eq });
}
} // namespace

// The chain kernels run a stereo pair's stages software-pipelined in vector lanes, and a single
// channel's stages interleaved: in every build (SSE2 and, where the host has it, AVX2), for every
// chain length (runs of one to four stages, longer chains split), blocks shorter than the
// pipeline, and signals from loud to silent with infinities and NaN, each channel must come out
// as its stages run one after the other, and every state must match bit for bit.
TEST (SVFilter, EveryBuildRunsChainsAsStagesOneAfterAnother)
{
    // There are nine types, one for each chain length up to nine, with the bell and the high-pass
    // used twice.
    const TQR::FilterTypeValues types[] = { TQR::SVHighPass, TQR::SVBell, TQR::SVLowShelf, TQR::SVHighShelf, TQR::SVPeak,
                                            TQR::SVLowPass, TQR::SVBandPass, TQR::SVBell, TQR::SVHighPass };
    // The sizes include empty blocks and one-sample blocks, sizes from 2 to 7 that are shorter
    // than any pipeline, 333, and one 4096 block for the non-finite samples.
    const int blockSizes[] = { 1, 2, 0, 3, 4, 5, 333, 1, 4096, 7 };

    for (auto level : availableSimdLevels())
    {
        const ScopedSimdLevel scoped (level);

        for (int numStages = 1; numStages <= 9; ++numStages)
        {
            // Five identical copies of each chain: the two channels of the pair, the single
            // channel, and a reference for each pair channel, since the single channel shares the
            // first channel's input.
            std::vector<TQR::SVFilterState> pairFirst, pairSecond, singleFirst, referenceFirst, referenceSecond;

            for (int k = 0; k < numStages; ++k)
            {
                // Stage k has a corner at 40 (k + 1) Hz, a Q of 0.5 + 0.3 k and a gain of 0.5 +
                // 0.25 k; the ninth stage, for example, gets 360 Hz, 2.9 and 2.5.
                const auto design = TQR::SVFilterBase::design (types[k], 40.0 * (k + 1), 0.5 + 0.3 * k, 0.5 + 0.25 * k, 48000.0);
                for (auto* chain : { &pairFirst, &pairSecond, &singleFirst, &referenceFirst, &referenceSecond })
                    chain->push_back (design);
            }

            // The pointer arrays are built once and reused for every block, so each state carries
            // from one block to the next.
            auto firstPointers = pointersTo (pairFirst);
            auto secondPointers = pointersTo (pairSecond);
            auto singlePointers = pointersTo (singleFirst);

            for (int block = 0; block < (int) std::size (blockSizes); ++block)
            {
                const auto n = (size_t) blockSizes[block];
                // The first channel is loud (20) every third block and quiet (1e-3) otherwise; the
                // second is silent on even blocks and at amplitude 2 on odd ones, so the pair
                // often mixes silence with signal.
                auto first = noise (n, block % 3 == 0 ? 20.0f : 1.0e-3f, (unsigned) (300 + block));
                auto second = noise (n, block % 2 == 0 ? 0.0f : 2.0f, (unsigned) (400 + block));

                // Once infinity or NaN has passed through, the states may stay non-finite in the
                // blocks that follow, which is why the comparisons treat any NaN as equal to any
                // NaN.
                if (blockSizes[block] == 4096)
                {
                    first[100] = std::numeric_limits<float>::infinity();
                    second[2000] = std::numeric_limits<float>::quiet_NaN();
                    first[3000] = -std::numeric_limits<float>::infinity();
                }

                // The copies are taken before the kernels overwrite first and second in place.
                auto firstAlone = first;
                auto expectedFirst = first;
                auto expectedSecond = second;

                TQR::SVFilterBase::processChainPair (firstPointers.data(), secondPointers.data(), numStages, first.data(), second.data(), (int) n);
                TQR::SVFilterBase::processChain (singlePointers.data(), numStages, firstAlone.data(), (int) n);

                for (int k = 0; k < numStages; ++k)
                {
                    // The reference finishes each stage over the whole block before the next stage
                    // starts, the plain order the pipelined kernels must reproduce.
                    referenceStage (referenceFirst[(size_t) k], expectedFirst);
                    referenceStage (referenceSecond[(size_t) k], expectedSecond);
                }

                const auto where = std::string (simdLevelName (level)) + ", " + std::to_string (numStages) + " stages, block " + std::to_string (block);
                ASSERT_TRUE (sameBitsOrBothNaN (first, expectedFirst)) << where << ", first channel of the pair";
                ASSERT_TRUE (sameBitsOrBothNaN (second, expectedSecond)) << where << ", second channel of the pair";
                ASSERT_TRUE (sameBitsOrBothNaN (firstAlone, expectedFirst)) << where << ", single channel";

                for (int k = 0; k < numStages; ++k)
                {
                    ASSERT_TRUE (sameState (pairFirst[(size_t) k], referenceFirst[(size_t) k])) << where << ", state of stage " << k;
                    ASSERT_TRUE (sameState (pairSecond[(size_t) k], referenceSecond[(size_t) k])) << where << ", state of stage " << k;
                    ASSERT_TRUE (sameState (singleFirst[(size_t) k], referenceFirst[(size_t) k])) << where << ", state of stage " << k;
                }
            }
        }
    }
}

// Two chains of different lengths run side by side as well, the shorter one's lanes idle past its
// last stage (a high-pass with a low shelf beside a lone high-pass is the side chains' case):
// for every pair of lengths up to five (runs of up to four side by side, longer ones and chains
// with a stage without a design one after the other), either chain the longer, in every build,
// each channel and every state must come out as its stages run one after the other.
TEST (SVFilter, EveryBuildRunsChainsOfDifferentLengthsAsStagesOneAfterAnother)
{
    const TQR::FilterTypeValues types[] = { TQR::SVHighPass, TQR::SVLowShelf, TQR::SVHighShelf, TQR::SVBell, TQR::SVBandPass };
    const int blockSizes[] = { 1, 2, 0, 3, 5, 333, 1, 4096, 7 };

    for (auto level : availableSimdLevels())
    {
        const ScopedSimdLevel scoped (level);

        // Lengths run from 0 to 5 on each side, so one side may have no stages at all.
        for (int numFirst = 0; numFirst <= 5; ++numFirst)
        {
            for (int numSecond = 0; numSecond <= 5; ++numSecond)
            {
                for (bool withNone : { false, true })
                {
                    // Equal lengths are covered by the previous test, and a chain without a design
                    // needs at least two stages so that a designed stage comes before the SVNone
                    // one.
                    if (numFirst == numSecond || (withNone && numFirst < 2))
                        continue;

                    std::vector<TQR::SVFilterState> first, second, referenceFirst, referenceSecond;

                    for (int k = 0; k < numFirst; ++k)
                    {
                        // Only the last stage of the first chain becomes SVNone.
                        const auto type = withNone && k == numFirst - 1 ? TQR::SVNone : types[k];
                        first.push_back (TQR::SVFilterBase::design (type, 30.0 * (k + 1), 0.6 + 0.2 * k, 0.5 + 0.3 * k, 96000.0));
                    }

                    for (int k = 0; k < numSecond; ++k)
                        second.push_back (TQR::SVFilterBase::design (types[4 - k], 50.0 * (k + 1), 0.8 + 0.1 * k, 2.0 - 0.3 * k, 96000.0));

                    // The references are copied before any processing, so they start from the same
                    // rest state as the chains.
                    referenceFirst = first;
                    referenceSecond = second;

                    auto firstPointers = pointersTo (first);
                    auto secondPointers = pointersTo (second);

                    for (int block = 0; block < (int) std::size (blockSizes); ++block)
                    {
                        const auto n = (size_t) blockSizes[block];
                        auto x = noise (n, block % 3 == 0 ? 20.0f : 1.0e-3f, (unsigned) (500 + block));
                        auto y = noise (n, block % 2 == 0 ? 0.0f : 2.0f, (unsigned) (600 + block));

                        if (blockSizes[block] == 4096)
                        {
                            x[100] = std::numeric_limits<float>::infinity();
                            y[2000] = std::numeric_limits<float>::quiet_NaN();
                            y[3000] = -std::numeric_limits<float>::infinity();
                        }

                        auto expectedX = x, expectedY = y;

                        // This overload takes a separate length for each chain.
                        TQR::SVFilterBase::processChainPair (firstPointers.data(), numFirst, secondPointers.data(), numSecond, x.data(), y.data(), (int) n);

                        for (auto& state : referenceFirst)
                        {
                            // An SVNone stage silences its channel, as in
                            // NoneOutputsSilenceForAnyInput; its state is left as designed and
                            // must still match afterwards.
                            if (state.type == TQR::SVNone)
                                std::fill (expectedX.begin(), expectedX.end(), 0.0f);
                            else
                                referenceStage (state, expectedX);
                        }

                        for (auto& state : referenceSecond)
                            referenceStage (state, expectedY);

                        const auto where = std::string (simdLevelName (level)) + ", " + std::to_string (numFirst) + " and "
                                           + std::to_string (numSecond) + " stages" + (withNone ? " (one without a design)" : "")
                                           + ", block " + std::to_string (block);
                        ASSERT_TRUE (sameBitsOrBothNaN (x, expectedX)) << where << ", first channel";
                        ASSERT_TRUE (sameBitsOrBothNaN (y, expectedY)) << where << ", second channel";

                        for (int k = 0; k < numFirst; ++k)
                            ASSERT_TRUE (sameState (first[(size_t) k], referenceFirst[(size_t) k])) << where << ", first channel's stage " << k;

                        for (int k = 0; k < numSecond; ++k)
                            ASSERT_TRUE (sameState (second[(size_t) k], referenceSecond[(size_t) k])) << where << ", second channel's stage " << k;
                    }
                }
            }
        }
    }
}
