#include "OrvaneK77RTransfo.h"

#include "AllocationCounter.h"
#include "FilterTestSupport.h"
#include "SimdTestSupport.h"
#include "VectorOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <utility>
#include <vector>

using namespace FilterTestSupport;

namespace
{
    // The model written out sample by sample, with the standard library's tanh: the slow,
    // obvious form of what the block code computes step by step.
    struct ReferenceTransformer
    {
        explicit ReferenceTransformer (double rate)
        {
            const auto period = 1.0 / rate;
            attack = 1.0 - std::exp (-period / 0.005);
            decay = 1.0 - attack;
            driveScale = 90.0 / rate;
            fluxScale = 700.0 / rate;
            leak = 1.0 - (1.0 - std::exp (-period / 0.0025));
        }

        // tanh from the product's own routine, one value at a time, instead of std::tanh: then
        // the block code must match this model bit for bit.
        bool ownTanh = false;

        double saturation (double argument) const
        {
            if (! ownTanh)
                return std::tanh (argument);

            TQR::VectorOps::tanh (&argument, 1);
            return argument;
        }

        float process (float input)
        {
            const auto x = (double) input;
            flux = x + leak * flux;
            const auto d = std::abs (x) + std::abs (fluxScale * flux);
            envelope = decay * envelope + attack * d;
            const auto h = driveScale / std::max (envelope, 0.001);
            const auto linear = 1.4 * flux;
            const auto saturated = ((saturation (h * flux + 0.002) - 0.002) / h) * 0.4;
            const auto p = linear - saturated;
            const auto out = p - leak * lastSaturated;
            lastSaturated = p;
            return (float) out;
        }

        double attack, decay, driveScale, fluxScale, leak;
        double flux = 0.0, envelope = 0.0, lastSaturated = 0.0;
    };

    std::vector<float> sine (int length, double hertz, double rate, double amplitude)
    {
        std::vector<float> signal ((std::size_t) length);

        for (int i = 0; i < length; ++i)
            signal[(std::size_t) i] = (float) (amplitude * std::sin (2.0 * pi * hertz * i / rate));

        return signal;
    }

    // Runs the model over a signal in blocks of the given lengths (cycled).
    std::vector<float> processInBlocks (OrvaneK77RTransfo& model, std::vector<float> signal, const std::vector<int>& blocks, int channel = 0)
    {
        std::size_t done = 0;

        for (std::size_t b = 0; done < signal.size(); ++b)
        {
            const auto n = std::min ((std::size_t) blocks[b % blocks.size()], signal.size() - done);
            model.processSamples (signal.data() + done, (int) n, channel);
            done += n;
        }

        return signal;
    }

    // The peak of the band-limited periodic waveform whose one period (or whole number of
    // periods) is given, found by trigonometric interpolation 8 times between the samples, so
    // that the answer does not hang on where the samples fall on the crest.
    double bandLimitedPeak (const float* samples, std::size_t length)
    {
        std::vector<std::complex<double>> spectrum (length / 2 + 1);

        for (std::size_t k = 0; k < spectrum.size(); ++k)
        {
            std::complex<double> sum = 0.0;

            for (std::size_t n = 0; n < length; ++n)
                sum += (double) samples[n] * std::polar (1.0, -2.0 * pi * (double) (k * n % length) / (double) length);

            spectrum[k] = sum / (double) length;
        }

        double peak = 0.0;

        for (std::size_t j = 0; j < length * 8; ++j)
        {
            const auto t = (double) j / 8.0;
            auto value = spectrum[0].real();

            for (std::size_t k = 1; k < spectrum.size(); ++k)
            {
                const auto weight = (2 * k == length) ? 1.0 : 2.0;
                value += weight * (spectrum[k] * std::polar (1.0, 2.0 * pi * (double) k * t / (double) length)).real();
            }

            peak = std::max (peak, std::abs (value));
        }

        return peak;
    }
}

//==============================================================================
TEST (OrvaneK77RTransfo, CoefficientsFollowTheRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 705600.0 })
    {
        OrvaneK77RTransfo model;
        model.prepareToPlay (rate, 2);

        EXPECT_EQ (model.getEnvelopeAttack(), 1.0 - std::exp (-(1.0 / rate) / 0.005)) << rate;
        EXPECT_EQ (model.getEnvelopeDecay(), 1.0 - model.getEnvelopeAttack()) << rate;
        EXPECT_EQ (model.getDriveScale(), 90.0 / rate) << rate;
        EXPECT_EQ (model.getFluxScale(), 700.0 / rate) << rate;
        ASSERT_EQ (model.getNumChannels(), 2);

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto& state = model.getChannelState (channel);
            EXPECT_EQ (state.integratorLeak, 1.0 - (1.0 - std::exp (-(1.0 / rate) / 0.0025))) << rate;
            EXPECT_EQ (state.differentiatorLeak, state.integratorLeak) << rate;
            EXPECT_EQ (state.envelope, 0.0);
            EXPECT_EQ (state.flux, 0.0);
            EXPECT_EQ (state.lastSaturated, 0.0);
        }
    }

    // At 44.1 kHz, in the forms the time constants give.
    OrvaneK77RTransfo model;
    model.prepareToPlay (44100.0, 1);
    EXPECT_NEAR (model.getEnvelopeAttack(), 1.0 - std::exp (-1.0 / 220.5), 1.0e-17);
    EXPECT_NEAR (model.getDriveScale(), 90.0 / 44100.0, 1.0e-18);
    EXPECT_NEAR (model.getFluxScale(), 700.0 / 44100.0, 1.0e-18);
    EXPECT_NEAR (model.getChannelState (0).integratorLeak, std::exp (-1.0 / 110.25), 1.0e-16);
}

TEST (OrvaneK77RTransfo, MatchesTheSampleBySampleModel)
{
    struct Case
    {
        const char* name;
        double rate;
        std::vector<float> signal;
    };

    std::vector<float> mixed = sine (20000, 60.0, 44100.0, 3.0);
    const auto hiss = uniformNoise (20000, 0.2f, 3);

    for (std::size_t i = 0; i < mixed.size(); ++i)
        mixed[i] += hiss[i];

    // Loud, then silent: the envelope runs down to its floor.
    auto burst = uniformNoise (30000, 8.0f, 4);
    std::fill (burst.begin() + 5000, burst.end(), 0.0f);

    const Case cases[] = {
        { "60 Hz sine with noise at 44.1 kHz", 44100.0, mixed },
        { "burst then silence at 44.1 kHz", 44100.0, burst },
        { "noise at 16 x 48 kHz", 768000.0, uniformNoise (40000, 1.0f, 5) },
        { "1 kHz sine at 96 kHz", 96000.0, sine (20000, 1000.0, 96000.0, 0.3) },
    };

    for (const auto& c : cases)
    {
        OrvaneK77RTransfo model;
        model.prepareToPlay (c.rate, 1);
        ReferenceTransformer reference (c.rate);

        const auto out = processInBlocks (model, c.signal, { 512, 1, 1000, 77 });

        for (std::size_t i = 0; i < out.size(); ++i)
        {
            const auto expected = reference.process (c.signal[i]);
            ASSERT_NEAR (out[i], expected, 1.0e-6 * std::abs (expected) + 1.0e-12) << c.name << ", sample " << i;
        }

        const auto& state = model.getChannelState (0);
        EXPECT_EQ (state.flux, reference.flux) << c.name;
        EXPECT_EQ (state.envelope, reference.envelope) << c.name;
        // In silence p is the difference of tanh (0.002) and 0.002, about 2.7e-9 with rounding
        // of 2e-19 in it: relative error 1e-10.
        EXPECT_NEAR (state.lastSaturated, reference.lastSaturated, 1.0e-9 * std::abs (reference.lastSaturated)) << c.name;
    }
}

// With the same tanh, the block code is the sample-by-sample model exactly, in every build of its
// loops (SSE2 and, where the host has it, AVX2), infinities and NaN included.
TEST (OrvaneK77RTransfo, EveryBuildMatchesTheSampleBySampleModelBitForBit)
{
    auto burst = uniformNoise (30000, 8.0f, 4);
    std::fill (burst.begin() + 5000, burst.end(), 0.0f);

    auto specials = uniformNoise (6000, 2.0f, 6);
    specials[1000] = std::numeric_limits<float>::infinity();
    specials[3000] = -std::numeric_limits<float>::infinity();
    specials[4000] = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* name;
        double rate;
        std::vector<float> signal;
    };

    const Case cases[] = {
        { "burst then silence at 44.1 kHz", 44100.0, burst },
        { "noise at 16 x 48 kHz", 768000.0, uniformNoise (40000, 1.0f, 5) },
        { "60 Hz sine at 48 kHz", 48000.0, sine (20000, 60.0, 48000.0, 20.0) },
        { "infinities and NaN at 48 kHz", 48000.0, specials },
    };

    for (auto level : availableSimdLevels())
    {
        const ScopedSimdLevel scoped (level);

        for (const auto& c : cases)
        {
            OrvaneK77RTransfo model;
            model.prepareToPlay (c.rate, 1);
            ReferenceTransformer reference (c.rate);
            reference.ownTanh = true;

            // Block by block, with the double-precision state compared after each (the float
            // output alone would hide most last-bit differences).
            const int blocks[] = { 512, 1, 1000, 77, 4096 };
            auto out = c.signal;
            std::vector<float> expected (c.signal.size());
            std::size_t done = 0;

            for (std::size_t b = 0; done < out.size(); ++b)
            {
                const auto n = std::min ((std::size_t) blocks[b % std::size (blocks)], out.size() - done);
                model.processSamples (out.data() + done, (int) n, 0);

                for (std::size_t i = done; i < done + n; ++i)
                    expected[i] = reference.process (c.signal[i]);

                done += n;

                const auto& state = model.getChannelState (0);
                ASSERT_TRUE (sameBitsOrBothNaN (std::vector<double> { state.flux, state.envelope, state.lastSaturated },
                                                std::vector<double> { reference.flux, reference.envelope, reference.lastSaturated }))
                    << simdLevelName (level) << ", " << c.name << ", state after sample " << done;
            }

            EXPECT_TRUE (sameBitsOrBothNaN (out, expected)) << simdLevelName (level) << ", " << c.name;
        }
    }
}

// Above the envelope floor the drive times the flux settles at about 0.082 whatever the level,
// so a constant comes out 0.096 % up at 44.1 kHz.
TEST (OrvaneK77RTransfo, ConstantInputSettlesAtTheSameSmallGain)
{
    for (double level : { 0.001, 0.01, 0.1, 1.0, 10.0 })
    {
        OrvaneK77RTransfo model;
        model.prepareToPlay (44100.0, 1);
        const auto out = processInBlocks (model, std::vector<float> (44100 * 3, (float) level), { 512 });

        EXPECT_NEAR (out.back() / level, 1.00096, 1.0e-6) << level;

        const auto& state = model.getChannelState (0);
        const auto driveTimesFlux = model.getDriveScale() / state.envelope * state.flux;
        EXPECT_NEAR (driveTimesFlux, 0.082, 0.001) << level;
    }
}

// The saturation depends on frequency, not on level: measured peaks at 44.1 kHz.
TEST (OrvaneK77RTransfo, SinePeaksDependOnFrequencyNotLevel)
{
    struct Case
    {
        double hertz;
        std::size_t period;     // samples holding a whole number of periods
        double expectedRatio;   // output peak / input peak
        double tolerance;
    };

    const Case cases[] = {
        { 1000.0, 441, 1.0, 1.0e-5 }, // within 0.001 %
        { 50.0, 882, 1.002, 1.0e-4 }, // about 0.2 % up
    };

    for (const auto& c : cases)
    {
        for (double amplitude : { 0.1, 1.0, 10.0 })
        {
            OrvaneK77RTransfo model;
            model.prepareToPlay (44100.0, 1);
            const auto in = sine (44100, c.hertz, 44100.0, amplitude);
            const auto out = processInBlocks (model, in, { 512 });

            const auto start = out.size() - c.period;
            const auto ratio = bandLimitedPeak (out.data() + start, c.period) / bandLimitedPeak (in.data() + start, c.period);

            EXPECT_NEAR (ratio, c.expectedRatio, c.tolerance) << c.hertz << " Hz at amplitude " << amplitude;
        }
    }
}

// The 0.002 shift inside the tanh makes silence come out as a tiny constant.
TEST (OrvaneK77RTransfo, SilenceGivesATinyConstant)
{
    OrvaneK77RTransfo model;
    model.prepareToPlay (44100.0, 1);
    const auto out = processInBlocks (model, std::vector<float> (4410, 0.0f), { 512 });

    EXPECT_NEAR (out.front(), 5.2e-10, 0.1e-10);
    EXPECT_NEAR (out.back(), 4.7e-12, 0.1e-12);
    EXPECT_EQ (out[1000], out.back());
}

//==============================================================================
TEST (OrvaneK77RTransfo, BlockOfOneSampleUpdatesStateFromThatSampleAlone)
{
    const float x = 0.75f;

    OrvaneK77RTransfo model;
    model.prepareToPlay (44100.0, 2);
    float sample = x;
    model.processSamples (&sample, 1, 1);

    ReferenceTransformer reference (44100.0);
    const auto expected = reference.process (x);

    const auto& state = model.getChannelState (1);
    EXPECT_EQ (state.flux, (double) x);
    EXPECT_EQ (state.envelope, reference.envelope);
    EXPECT_NEAR (state.lastSaturated, reference.lastSaturated, 1.0e-15);
    EXPECT_NEAR (sample, expected, 1.0e-7);

    // The other channel is untouched.
    EXPECT_EQ (model.getChannelState (0).flux, 0.0);
    EXPECT_EQ (model.getChannelState (0).envelope, 0.0);
    EXPECT_EQ (model.getChannelState (0).lastSaturated, 0.0);
}

// Each channel's state carries across blocks exactly: however the signal is cut, the output and
// the state are bit for bit the same (1 + 1 = 2 included).
TEST (OrvaneK77RTransfo, BlockSplitsGiveIdenticalResults)
{
    const auto signal = uniformNoise (3000, 2.0f, 7);

    OrvaneK77RTransfo whole;
    whole.prepareToPlay (48000.0, 1);
    const auto reference = processInBlocks (whole, signal, { 3000 });

    for (const auto& split : std::vector<std::vector<int>> { { 1 }, { 2 }, { 1, 1, 2 }, { 512 }, { 7, 1000, 1, 64 } })
    {
        OrvaneK77RTransfo model;
        model.prepareToPlay (48000.0, 1, 16);
        EXPECT_EQ (processInBlocks (model, signal, split), reference) << "first block " << split[0];

        EXPECT_EQ (model.getChannelState (0).flux, whole.getChannelState (0).flux);
        EXPECT_EQ (model.getChannelState (0).envelope, whole.getChannelState (0).envelope);
        EXPECT_EQ (model.getChannelState (0).lastSaturated, whole.getChannelState (0).lastSaturated);
    }
}

TEST (OrvaneK77RTransfo, ChannelsKeepSeparateStates)
{
    const auto left = uniformNoise (1000, 1.0f, 8);
    const auto right = sine (1000, 100.0, 44100.0, 2.0);

    OrvaneK77RTransfo stereo;
    stereo.prepareToPlay (44100.0, 2);
    auto leftOut = left;
    auto rightOut = right;

    // Interleaved block by block, as the processor runs them.
    for (int start = 0; start < 1000; start += 100)
    {
        stereo.processSamples (leftOut.data() + start, 100, 0);
        stereo.processSamples (rightOut.data() + start, 100, 1);
    }

    OrvaneK77RTransfo mono;
    mono.prepareToPlay (44100.0, 1);
    EXPECT_EQ (leftOut, processInBlocks (mono, left, { 100 }));
    mono.prepareToPlay (44100.0, 1);
    EXPECT_EQ (rightOut, processInBlocks (mono, right, { 100 }));
}

TEST (OrvaneK77RTransfo, PrepareResetsTheState)
{
    const auto signal = uniformNoise (600, 1.0f, 9);

    OrvaneK77RTransfo model;
    model.prepareToPlay (44100.0, 1);
    const auto first = processInBlocks (model, signal, { 256 });

    model.prepareToPlay (44100.0, 1);
    EXPECT_EQ (processInBlocks (model, signal, { 256 }), first);
}

TEST (OrvaneK77RTransfo, EmptyBlocksChangeNothing)
{
    OrvaneK77RTransfo model;
    model.prepareToPlay (44100.0, 1);
    auto warm = uniformNoise (100, 1.0f, 10);
    model.processSamples (warm.data(), 100, 0);
    const auto before = model.getChannelState (0);

    float untouched = 0.5f;
    model.processSamples (&untouched, 0, 0);
    model.processSamples (&untouched, -5, 0);

    EXPECT_EQ (untouched, 0.5f);
    EXPECT_EQ (model.getChannelState (0).flux, before.flux);
    EXPECT_EQ (model.getChannelState (0).envelope, before.envelope);
    EXPECT_EQ (model.getChannelState (0).lastSaturated, before.lastSaturated);
}

//==============================================================================
// Work memory is set up by prepareToPlay for the longest block expected and grows only when a
// longer block arrives: blocks of 64, 512 and 512 samples after preparing for 64 allocate on the
// second block only.
TEST (OrvaneK77RTransfo, WorkMemoryGrowsOnlyForALongerBlock)
{
    struct Step
    {
        int blockLength;
        bool allocates;
        int capacityAfter;
    };

    const Step steps[] = {
        { 64, false, 64 },
        { 512, true, 512 },
        { 512, false, 512 },
        { 100, false, 512 },
        { 1, false, 512 },
        { 513, true, 513 },
    };

    OrvaneK77RTransfo model;
    model.prepareToPlay (44100.0, 2, 64);
    EXPECT_EQ (model.getScratchCapacity(), 64);

    auto signal = uniformNoise (600, 1.0f, 11);

    for (const auto& step : steps)
    {
        const AllocationCounter counter;
        model.processSamples (signal.data(), step.blockLength, 1);

        EXPECT_EQ (counter.allocations() > 0, step.allocates) << "block of " << step.blockLength;
        EXPECT_EQ (model.getScratchCapacity(), step.capacityAfter) << "block of " << step.blockLength;
    }

    // Preparing again keeps the larger memory.
    model.prepareToPlay (44100.0, 2, 128);
    EXPECT_EQ (model.getScratchCapacity(), 513);
}

TEST (OrvaneK77RTransfo, DefaultPreparationCoversCommonBlocksWithoutAllocating)
{
    OrvaneK77RTransfo model;
    model.prepareToPlay (48000.0, 2);
    auto signal = uniformNoise (OrvaneK77RTransfo::defaultMaxBlockSize, 1.0f, 12);

    const AllocationCounter counter;
    model.processSamples (signal.data(), OrvaneK77RTransfo::defaultMaxBlockSize, 0);
    model.processSamples (signal.data(), 512, 1);
    EXPECT_EQ (counter.allocations(), 0);
}

// After a loud passage, ten seconds of digital silence must not leave the integrator or the
// envelope creeping through the subnormal range (where every operation on them is slow); the
// output settles at its tiny constant.
TEST (OrvaneK77RTransfo, LongSilenceLeavesNoSubnormalState)
{
    for (double rate : { 44100.0, 705600.0 })
    {
        OrvaneK77RTransfo model;
        model.prepareToPlay (rate, 1);

        auto loud = sine (4096, 200.0, rate, 5.0);
        model.processSamples (loud.data(), 4096, 0);

        std::vector<float> silence (4096, 0.0f);
        const auto blocks = (int) (10.0 * rate / 4096.0);

        for (int b = 0; b < blocks; ++b)
        {
            std::fill (silence.begin(), silence.end(), 0.0f);
            model.processSamples (silence.data(), 4096, 0);
        }

        const auto& state = model.getChannelState (0);

        const std::pair<const char*, double> stateValues[] = {
            { "flux", state.flux }, { "envelope", state.envelope }, { "last saturated", state.lastSaturated }
        };

        for (const auto& [name, value] : stateValues)
            EXPECT_NE (std::fpclassify (value), FP_SUBNORMAL) << "subnormal " << name << " at " << rate << " Hz: " << value;

        for (float value : silence)
            ASSERT_NE (std::fpclassify (value), FP_SUBNORMAL) << "subnormal output at " << rate << " Hz: " << value;

        EXPECT_GT (silence.back(), 0.0f) << rate;
    }
}
