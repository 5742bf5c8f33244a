/*
 * Checks TQR::FilterCascade, which sorts added stages into a state-variable group and a biquad
 * group, against the same filters run one after another. Most checks compare whole blocks bit for
 * bit: the order of stage kinds, the interleaved and paired-channel paths, the
 * head-and-second-chain path, and the effect of prepare, release and stages added late. One check
 * measures the compressor's colour equaliser against the product of its designed responses. Noise
 * comes from FilterTestSupport with fixed seeds, so every run sees the same blocks.
 */
#include "FilterCascade.h"
#include "ButterworthHighPass.h"
#include "FilterTestSupport.h"
#include "TQRK77RCompressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

using namespace FilterTestSupport;

namespace
{
// A fixed default seed makes each block reproducible; callers pass their own seed where two blocks
// must differ.
std::vector<float> noise (size_t numSamples, float amplitude = 1.0f, unsigned seed = 3)
{
    return uniformNoise (numSamples, amplitude, seed);
}

} // namespace

TEST (FilterCascade, NumbersOutsideTheDesignsAddNothing)
{
    TQR::FilterCascade cascade;
    cascade.addStage (TQR::SVBell, 1000.0, 1.0, 2.0);
    cascade.addStage (TQR::PeakEQ, 1000.0, 1.0, 2.0);

    // Numbers beyond the enum's designs and negative numbers must leave both counts at one.
    for (int number : { 17, 100, -1, -17 })
        cascade.addStage ((TQR::FilterTypeValues) number, 1000.0, 1.0, 2.0);

    EXPECT_EQ (cascade.getNumSVStages(), 1);
    EXPECT_EQ (cascade.getNumBiquadStages(), 1);

    // HighPass2 counts as a biquad stage and SVHighShelf as a state-variable stage, taking each
    // count from 1 to 2.
    cascade.addStage (TQR::HighPass2, 1000.0, 1.0, 1.0);
    cascade.addStage (TQR::SVHighShelf, 1000.0, 1.0, 1.0);
    EXPECT_EQ (cascade.getNumSVStages(), 2);
    EXPECT_EQ (cascade.getNumBiquadStages(), 2);

    cascade.clear();
    EXPECT_EQ (cascade.getNumSVStages(), 0);
    EXPECT_EQ (cascade.getNumBiquadStages(), 0);
}

TEST (FilterCascade, EmptyCascadePassesEveryBlock)
{
    // With no stages, prepare and process must leave channel 1's block equal to the input at both
    // the lowest and the highest model rate.
    for (double sr : { 44100.0, 768000.0 })
    {
        TQR::FilterCascade cascade;
        cascade.prepare (sr, 2);

        const auto x = noise (777);
        auto y = x;
        cascade.process (y.data(), (int) y.size(), 1);
        EXPECT_EQ (y, x);
    }
}

// A biquad added before state-variable stages still runs after them. The stages are linear, so
// only the rounding tells the orders apart: the cascade must match the state-variable-first
// order bit for bit.
TEST (FilterCascade, StateVariableStagesRunBeforeBiquadStages)
{
    constexpr double sr = 48000.0;
    TQR::FilterCascade cascade;
    cascade.addStage (TQR::HighShelf, 12000.0, 0.5, 0.5);
    cascade.addStage (TQR::SVHighPass, 9.5, 0.796, 1.0);
    cascade.addStage (TQR::SVBell, 230.0, 0.3, 2.0);
    cascade.prepare (sr, 1);

    // Standalone copies of the three stages with the same designs; each copy is prepared for one
    // channel just before its run.
    TQR::IIRFilter shelf (TQR::HighShelf, 12000.0, 0.5, 0.5);
    TQR::SVFilter<TQR::SVHighPass> highPass (9.5, 0.796, 1.0);
    TQR::SVFilter<TQR::SVBell> bell (230.0, 0.3, 2.0);

    const auto x = noise (4096);
    auto insertionOrder = x, kindOrder = x, y = x;

    for (TQR::Effect* stage : std::initializer_list<TQR::Effect*> { &shelf, &highPass, &bell })
    {
        stage->prepare (sr, 1);
        stage->process (insertionOrder.data(), (int) x.size(), 0);
    }

    for (TQR::Effect* stage : std::initializer_list<TQR::Effect*> { &highPass, &bell, &shelf })
    {
        stage->prepare (sr, 1);
        stage->process (kindOrder.data(), (int) x.size(), 0);
    }

    // Stop if rounding makes the two orders agree, because then matching kindOrder would prove
    // nothing about the cascade's order.
    ASSERT_NE (insertionOrder, kindOrder) << "the test signal cannot tell the orders apart";

    cascade.process (y.data(), (int) y.size(), 0);
    EXPECT_EQ (y, kindOrder);
}

// The cascade runs its state-variable stages interleaved, several per pass over the block; the
// result must equal running each stage over the whole block in turn, bit for bit, for chains
// longer than one pass, with silent stages and stages that have no state among them.
TEST (FilterCascade, InterleavedStagesMatchStageByStageProcessing)
{
    // One set of addStage arguments, so a single table builds both the cascade and its one-stage
    // copies.
    struct StageDesign
    {
        TQR::FilterTypeValues type;
        double frequency, q, gain;
    };

    // Ten state-variable designs, the first four the same as the colour check below expects, then
    // one of each other kind and a plain bell; the loop grows the chain from 1 to 10 stages, so
    // lengths cross whatever number of stages one pass holds.
    const StageDesign chain[] = {
        { TQR::SVHighPass, 9.5, 0.796, 1.0 },
        { TQR::SVBell, 22.5, 5.0, 0.9931160484209338 },
        { TQR::SVBell, 40.0, 0.7, 1.0069316688518042 },
        { TQR::SVBell, 230.0, 0.3, 0.9959785837251127 },
        { TQR::SVLowShelf, 20.0, 0.5, 0.9440608762859234 },
        { TQR::SVHighShelf, 8000.0, 0.7, 1.5 },
        { TQR::SVPeak, 3000.0, 2.0, 1.0 },
        { TQR::SVLowPass, 15000.0, 0.6, 1.0 },
        { TQR::SVBandPass, 500.0, 0.5, 1.0 },
        { TQR::SVBell, 1000.0, 1.0, 0.5 },
    };

    constexpr double sr = 96000.0;

    // Each length builds a fresh cascade and one single-stage cascade per design, all prepared for
    // two channels and run on channel 1.
    for (int stages = 1; stages <= (int) std::size (chain); ++stages)
    {
        TQR::FilterCascade cascade;
        std::vector<std::unique_ptr<TQR::FilterCascade>> singles;

        for (int i = 0; i < stages; ++i)
        {
            const auto& d = chain[i];
            cascade.addStage (d.type, d.frequency, d.q, d.gain);
            singles.push_back (std::make_unique<TQR::FilterCascade>());
            singles.back()->addStage (d.type, d.frequency, d.q, d.gain);
            singles.back()->prepare (sr, 2);
        }

        cascade.prepare (sr, 2);

        // Three blocks in a row check that state carries across block boundaries; the seed differs
        // for each length and block.
        for (int block = 0; block < 3; ++block)
        {
            const auto x = noise (333, 2.0f, (unsigned) (stages * 10 + block));
            auto fused = x, separate = x;

            cascade.process (fused.data(), (int) x.size(), 1);

            for (auto& single : singles)
                single->process (separate.data(), (int) x.size(), 1);

            ASSERT_EQ (fused, separate) << stages << " stages, block " << block;
        }
    }

    // A silent stage in the middle silences everything before it; a stage added after the
    // prepare has no state yet and passes the block.
    TQR::FilterCascade withGaps;
    withGaps.addStage (TQR::SVBell, 1000.0, 1.0, 4.0);
    withGaps.addStage (TQR::SVNone, 1000.0, 1.0, 1.0);
    withGaps.addStage (TQR::SVBell, 1000.0, 1.0, 4.0);
    withGaps.prepare (sr, 1);
    withGaps.addStage (TQR::SVLowPass, 100.0, 1.0, 1.0);

    TQR::FilterCascade after;
    after.addStage (TQR::SVBell, 1000.0, 1.0, 4.0);
    after.prepare (sr, 1);

    // The expected block is silence run through one bell from rest, which stays zero; withGaps
    // must give the same if the silent stage zeroes the block and the late low-pass passes it.
    auto y = noise (512);
    auto expected = std::vector<float> (512, 0.0f);
    withGaps.process (y.data(), 512, 0);
    after.process (expected.data(), 512, 0);
    EXPECT_EQ (y, expected);
}

TEST (FilterCascade, PrepareAgainClearsEveryStage)
{
    TQR::FilterCascade used, fresh;
    TQRK77RCompressor::addColourStages (used);
    TQRK77RCompressor::addColourStages (fresh);
    used.prepare (96000.0, 3);
    fresh.prepare (96000.0, 3);

    // Loud noise on every channel fills the used cascade's state; preparing again must make each
    // channel's impulse response equal the fresh cascade's, sample for sample.
    for (int channel = 0; channel < 3; ++channel)
    {
        auto loud = noise (5000, 8.0f, (unsigned) channel);
        used.process (loud.data(), (int) loud.size(), channel);
    }

    used.prepare (96000.0, 3);

    for (int channel = 0; channel < 3; ++channel)
        EXPECT_EQ (impulseResponse (used, 3000, channel), impulseResponse (fresh, 3000, channel)) << channel;
}

TEST (FilterCascade, ColourEqualiserIsAGentleTilt)
{
    // Sum of the stages' responses, measured through the cascade at the product's lowest and
    // highest model rates.
    for (double sr : { 44100.0, 768000.0 })
    {
        TQR::FilterCascade cascade;
        TQRK77RCompressor::addColourStages (cascade);
        cascade.prepare (sr, 1);

        // Two seconds of impulse response; the spectrum is read from this finite record, which the
        // tolerance below allows for.
        const auto h = impulseResponse (cascade, (int) (2.0 * sr));

        for (double f : { 5.0, 22.5, 40.0, 230.0, 1000.0, 12000.0, 18000.0 })
        {
            // Radians per sample; for 1000 Hz at 44100 Hz this is 2π·1000/44100 ≈ 0.1425.
            const auto omega = 2.0 * pi * f / sr;
            Complex expected = 1.0;

            // Expected is the product of the six designed responses, four state-variable stages
            // then two high shelves, each evaluated at the same omega.
            expected *= designResponse (TQR::SVHighPass, 9.5, 0.796, 1.0, sr, omega);
            expected *= designResponse (TQR::SVBell, 22.5, 5.0, 0.9931160484209338, sr, omega);
            expected *= designResponse (TQR::SVBell, 40.0, 0.7, 1.0069316688518042, sr, omega);
            expected *= designResponse (TQR::SVBell, 230.0, 0.3, 0.9959785837251127, sr, omega);
            expected *= designResponse (TQR::HighShelf, 12000.0, 0.5, 0.954992586021436, sr, omega);
            expected *= designResponse (TQR::HighShelf, 20000.0, 1.2, 0.9772372209558107, sr, omega);

            const auto measured = spectrumAt (h, omega);
            // Tolerance is 1e-5 absolute plus 2e-4 relative; at a gain of 1 that allows about
            // 2.1e-4.
            EXPECT_LE (std::abs (measured - expected), 1.0e-5 + 2.0e-4 * std::abs (expected)) << f << " Hz at " << sr;
        }

        // Within half a decibel of flat across the midrange.
        const auto mid = std::abs (spectrumAt (h, 2.0 * pi * 1000.0 / sr));
        EXPECT_NEAR (toDecibels (mid), 0.0, 0.5);
    }
}

TEST (FilterCascade, ReleasedOrLateStagesLeaveTheBlockAlone)
{
    TQR::FilterCascade cascade;
    TQRK77RCompressor::addColourStages (cascade);
    cascade.prepare (48000.0, 1);
    cascade.release();

    const auto x = noise (512);
    auto y = x;
    cascade.process (y.data(), 512, 0);
    EXPECT_EQ (y, x) << "released";

    TQR::FilterCascade late;
    late.prepare (48000.0, 1);
    // Stages added after prepare have no state, so process leaves y unchanged, even with the
    // silent SVNone stage among them.
    late.addStage (TQR::SVNone, 1000.0, 1.0, 1.0);
    late.addStage (TQR::LowPass2, 100.0, 1.0, 1.0);
    late.process (y.data(), 512, 0);
    EXPECT_EQ (y, x) << "stages added after prepare";

    // Preparing again gives them state: SVNone then zeroes the block, and the low-pass fed zeros
    // from rest keeps it zero.
    late.prepare (48000.0, 1);
    late.process (y.data(), 512, 0);
    EXPECT_EQ (y, std::vector<float> (512, 0.0f)) << "prepared again";
}

TEST (FilterCascade, AllChannelsRunThroughTheirOwnState)
{
    TQR::FilterCascade cascade, reference;
    TQRK77RCompressor::addColourStages (cascade);
    TQRK77RCompressor::addColourStages (reference);
    cascade.prepare (48000.0, 2);
    reference.prepare (48000.0, 2);

    auto left = noise (512, 1.0f, 10), right = noise (512, 1.0f, 11);
    auto refLeft = left, refRight = right;
    float* channels[] = { left.data(), right.data() };

    // The all-channel overload must give each row exactly what per-channel calls with indices 0
    // and 1 give on a separately prepared cascade.
    cascade.process (channels, 512);
    reference.process (refLeft.data(), 512, 0);
    reference.process (refRight.data(), 512, 1);

    EXPECT_EQ (left, refLeft);
    EXPECT_EQ (right, refRight);
}

TEST (FilterCascade, NoChannelsTouchesNothing)
{
    TQR::FilterCascade cascade;
    TQRK77RCompressor::addColourStages (cascade);
    cascade.prepare (48000.0, 0);

    auto data = noise (64);
    const auto before = data;
    float* channels[] = { data.data() };
    // Neither a one-row array nor a null array may touch the data when no channel is prepared.
    cascade.process (channels, 64);
    cascade.process ((float**) nullptr, 64);

    EXPECT_EQ (data, before);
}

// Two channels run side by side must come out exactly as each run alone: over every
// state-variable design, chains longer than one pass, biquad stages after them, odd block
// sizes, signals from loud to tiny (whose state decays to the floor), a silent stage, a stage
// without state, and channel pairs the cascade cannot run side by side.
TEST (FilterCascade, ChannelsInPairsMatchChannelsOneAtATime)
{
    // Builds nine state-variable stages (ten with the silent one) and two biquad shelves
    // interleaved among them, so both paths must still run the biquads after every state-variable
    // stage.
    const auto build = [] (TQR::FilterCascade& cascade, bool withSilentStage)
    {
        cascade.addStage (TQR::SVHighPass, 9.5, 0.796, 1.0);
        cascade.addStage (TQR::HighShelf, 12000.0, 0.5, 0.954992586021436);
        cascade.addStage (TQR::SVBell, 22.5, 5.0, 0.9931160484209338);
        cascade.addStage (TQR::SVLowShelf, 20.0, 0.5, 0.9440608762859234);
        cascade.addStage (TQR::SVHighShelf, 8000.0, 0.7, 1.5);
        cascade.addStage (TQR::SVPeak, 3000.0, 2.0, 1.0);
        cascade.addStage (TQR::SVLowPass, 15000.0, 0.6, 1.0);

        if (withSilentStage)
            cascade.addStage (TQR::SVNone, 1000.0, 1.0, 1.0);

        cascade.addStage (TQR::SVBandPass, 500.0, 0.5, 1.0);
        cascade.addStage (TQR::SVBell, 1000.0, 1.0, 0.5);
        cascade.addStage (TQR::SVBell, 230.0, 0.3, 0.9959785837251127);
        cascade.addStage (TQR::LowShelf, 200.0, 0.7, 1.2);
    };

    // first and second are the channel indices given to processPair; lateStage adds a low-pass
    // after prepare, which therefore has no state.
    struct PairCase
    {
        const char* name;
        bool withSilentStage;
        bool lateStage;
        int first, second;
    };

    // The cascade is prepared for three channels, so index 5 is out of range, and 1 with 1 sends
    // both blocks through one channel's state; the paired result must always equal two single
    // calls, first then second.
    const PairCase cases[] = {
        { "designed stages", false, false, 0, 2 },
        { "reversed channels", false, false, 2, 1 },
        { "silent stage", true, false, 1, 0 },
        { "stage without state", false, true, 0, 1 },
        { "same channel twice", false, false, 1, 1 },
        { "second channel not prepared", false, false, 0, 5 },
    };

    for (const auto& pairCase : cases)
    {
        TQR::FilterCascade paired, single;
        build (paired, pairCase.withSilentStage);
        build (single, pairCase.withSilentStage);
        paired.prepare (44100.0, 3);
        single.prepare (44100.0, 3);

        if (pairCase.lateStage)
        {
            paired.addStage (TQR::SVLowPass, 100.0, 1.0, 1.0);
            single.addStage (TQR::SVLowPass, 100.0, 1.0, 1.0);
        }

        // Block sizes run from 1 to 4096 and levels from 30 down to 1e-30 and 0; the second block
        // takes the level two places on, so block 0 pairs 30 with 1e-3.
        const int blockSizes[] = { 1, 333, 2048, 7, 4096, 64 };
        const float levels[] = { 30.0f, 1.0f, 1.0e-3f, 0.0f, 1.0e-30f, 0.5f };

        for (int block = 0; block < (int) std::size (blockSizes); ++block)
        {
            const auto n = (size_t) blockSizes[block];
            auto first = noise (n, levels[block], (unsigned) (100 + block));
            auto second = noise (n, levels[(block + 2) % 6], (unsigned) (200 + block));
            auto firstAlone = first, secondAlone = second;

            // Both blocks go through one call; the reference then runs first and second on the
            // single cascade, whose channel state advances in the same order.
            paired.processPair (first.data(), pairCase.first, second.data(), pairCase.second, (int) n);
            single.process (firstAlone.data(), (int) n, pairCase.first);
            single.process (secondAlone.data(), (int) n, pairCase.second);

            ASSERT_EQ (first, firstAlone) << pairCase.name << ", block " << block;
            ASSERT_EQ (second, secondAlone) << pairCase.name << ", block " << block;
        }
    }
}

TEST (FilterCascade, HeadAndSecondChainMatchRunningThemApart)
{
    // The limiter side chain's equaliser, with side-chain high-passes as the head and on a
    // second block (and a bell to make chains longer than the other side); 0 to 3 stages in each,
    // the cascade prepared or released, blocks of varied lengths.
    const auto highPass = TQR::ButterworthHighPass::design (120.0, 48000.0);
    // Both designs are made for 48000 Hz, the rate the cascades are prepared at; designs orders
    // them high-pass, bell, high-pass, and the other chain takes them in reverse.
    const auto bell = TQR::SVFilterBase::design (TQR::SVBell, 3000.0, 0.7, 2.0, 48000.0);
    const TQR::SVFilterState designs[] = { highPass, bell, highPass };

    for (bool released : { false, true })
    {
        for (int headLength = 0; headLength <= 3; ++headLength)
        {
            for (int otherLength = 0; otherLength <= 3; ++otherLength)
            {
                TQR::FilterCascade together, apart;

                for (auto* cascade : { &together, &apart })
                {
                    TQRK77RCompressor::addLimiterSideChainStages (*cascade);
                    cascade->prepare (48000.0, 1);

                    if (released)
                        cascade->release();
                }

                // Each chain has one copy for the combined call and one for the separate run,
                // since both runs update the states they are given; the pointer arrays match the
                // call signatures.
                TQR::SVFilterState head[3], headApart[3], other[3], otherApart[3];
                TQR::SVFilterState *headPointers[3], *headApartPointers[3], *otherPointers[3], *otherApartPointers[3];

                for (int s = 0; s < 3; ++s)
                {
                    head[s] = headApart[s] = designs[s];
                    other[s] = otherApart[s] = designs[2 - s];
                    headPointers[s] = &head[s];
                    headApartPointers[s] = &headApart[s];
                    otherPointers[s] = &other[s];
                    otherApartPointers[s] = &otherApart[s];
                }

                auto x = noise (3000, 1.0f, 41), y = noise (3000, 1.0f, 42);
                auto xApart = x, yApart = y;

                // Block lengths cycle 1, 517, 517, and the last is cut to 412 so the total is
                // 3000, giving both one-sample and long blocks.
                for (int start = 0, b = 0; start < 3000; ++b)
                {
                    const auto n = std::min (3000 - start, b % 3 == 0 ? 1 : 517);
                    together.processWithHead (x.data() + start, n, 0, headPointers, headLength, y.data() + start, otherPointers, otherLength);

                    // The reference order is the head chain on x, then the cascade's own stages on
                    // x, then the other chain on y.
                    TQR::SVFilterBase::processChain (headApartPointers, headLength, xApart.data() + start, n);
                    apart.process (xApart.data() + start, n, 0);
                    TQR::SVFilterBase::processChain (otherApartPointers, otherLength, yApart.data() + start, n);
                    start += n;
                }

                ASSERT_EQ (x, xApart) << "head of " << headLength << ", released " << released;
                ASSERT_EQ (y, yApart) << "other chain of " << otherLength << ", released " << released;
            }
        }
    }
}
