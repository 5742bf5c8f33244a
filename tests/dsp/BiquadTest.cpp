// The biquad against the framework's float IIR filter, which it replaces: the same samples, bit
// for bit, on every build, alone, in chains and in pairs, block after block.

#include "Biquad.h"
#include "FilterTestSupport.h"
#include "IIRFilter.h"
#include "SimdTestSupport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Sections of the designs the product runs and a few sharper ones, so that the feedback
// terms matter.
std::vector<TQR::BiquadCoefficients> sections()
{
    // Eight sections; chainOf takes them round this list, so a chain longer than eight repeats the
    // first ones.
    return {
        TQR::IIRFilter::design (TQR::HighShelf, 12000.0, 0.5, 0.954992586021436, 48000.0),
        TQR::IIRFilter::design (TQR::HighShelf, 20000.0, 1.2, 0.9772372209558107, 48000.0),
        TQR::IIRFilter::design (TQR::HighShelf, 5000.0, 0.1, 0.9440608762859234, 768000.0),
        TQR::IIRFilter::design (TQR::HighPass2, 20.01, 0.7071, 1.0, 44100.0),
        TQR::IIRFilter::design (TQR::LowPass2, 3000.0, 8.0, 1.0, 48000.0),
        TQR::IIRFilter::design (TQR::PeakEQ, 100.0, 4.0, 4.0, 96000.0),
        TQR::IIRFilter::design (TQR::AllPass, 15000.0, 0.3, 1.0, 44100.0),
        TQR::IIRFilter::design (TQR::LowPass1, 500.0, 1.0, 1.0, 48000.0),
    };
}

juce::IIRFilter frameworkFilter (const TQR::BiquadCoefficients& c)
{
    juce::IIRFilter filter;
    // The fourth value is passed as 1.0 because the section's feedback terms are already divided
    // by its a0.
    filter.setCoefficients (juce::IIRCoefficients (c.b0, c.b1, c.b2, 1.0, c.a1, c.a2));
    return filter;
}

// The name goes into the failure message, so a failing case tells which signal it was.
struct Signal
{
    const char* name;
    std::vector<float> samples;
};

// Noise, steps, silence after a loud signal (the states decaying toward the snap), input in the
// subnormal and just-normal range, and overloads with infinities and NaN.
std::vector<Signal> signals()
{
    constexpr size_t length = 3000;
    std::vector<Signal> all;

    all.push_back ({ "noise", FilterTestSupport::uniformNoise (length, 1.0f, 11) });

    std::vector<float> steps (length);
    for (size_t i = 0; i < length; ++i)
        steps[i] = (i / 250) % 2 == 0 ? 0.8f : -0.3f;
    all.push_back ({ "steps", steps });

    auto silence = FilterTestSupport::uniformNoise (length, 1.0f, 12);
    // Noise for the first 200 samples, then 2800 zeros during which the states decay.
    std::fill (silence.begin() + 200, silence.end(), 0.0f);
    all.push_back ({ "silence after noise", silence });

    auto tiny = FilterTestSupport::uniformNoise (length, 1.0f, 13);
    for (size_t i = 0; i < length; ++i)
        tiny[i] *= i % 3 == 0 ? std::numeric_limits<float>::denorm_min() * 1000.0f : 1.0e-37f;
    all.push_back ({ "denormal range", tiny });

    auto overload = FilterTestSupport::uniformNoise (length, 4.0f, 14);
    // An infinity early and a NaN later in the signal; the comparison accepts NaN where both
    // results hold one.
    overload[100] = std::numeric_limits<float>::infinity();
    overload[1700] = std::numeric_limits<float>::quiet_NaN();
    all.push_back ({ "infinity and NaN", overload });

    return all;
}

// Block lengths the signal is cut into, in turn: single samples, odd lengths, a host block.
const std::vector<int> blockLengths { 1, 2, 3, 7, 64, 512, 33 };

// Calls process (start, length) over the whole signal in blocks of the lengths above.
template <typename Process>
void inBlocks (size_t total, Process&& process)
{
    // With the lengths above the pattern sums to 622, so 3000 samples take four rounds (2488),
    // then 1, 2, 3, 7 and 64, and a final 512 cut to the remaining 435.
    size_t start = 0;

    for (size_t b = 0; start < total; ++b)
    {
        const auto length = std::min ((size_t) blockLengths[b % blockLengths.size()], total - start);
        process (start, (int) length);
        start += length;
    }
}

// The framework's result: each stage over each block in turn.
std::vector<float> frameworkChain (const std::vector<TQR::BiquadCoefficients>& chain, std::vector<float> x)
{
    // One framework filter per stage, each keeping its state from block to block, as the chain
    // does.
    std::vector<juce::IIRFilter> filters;
    for (const auto& c : chain)
        filters.push_back (frameworkFilter (c));

    // Every stage runs over a block before the next block starts, the same order as processChain;
    // x is the function's own copy, filtered in place and returned.
    inBlocks (x.size(), [&] (size_t start, int length)
              {
                  for (auto& filter : filters)
                      filter.processSamples (x.data() + start, length); });
    return x;
}

std::vector<TQR::BiquadState> statesOf (const std::vector<TQR::BiquadCoefficients>& chain)
{
    std::vector<TQR::BiquadState> states;
    // Each state starts at zero, as a freshly made framework filter does.
    for (const auto& c : chain)
        states.push_back ({ c, 0.0f, 0.0f });
    return states;
}

// The pointers point into states, which must not grow or be moved while they are used.
std::vector<TQR::BiquadState*> pointersTo (std::vector<TQR::BiquadState>& states)
{
    std::vector<TQR::BiquadState*> pointers;
    for (auto& s : states)
        pointers.push_back (&s);
    return pointers;
}

// A chain of length stages starting at a section, round the list.
std::vector<TQR::BiquadCoefficients> chainOf (size_t length, size_t first)
{
    const auto all = sections();
    std::vector<TQR::BiquadCoefficients> chain;
    // chainOf (9, 9) takes sections 1 to 7, then 0 and 1.
    for (size_t s = 0; s < length; ++s)
        chain.push_back (all[(first + s) % all.size()]);
    return chain;
}

// Describes the case in a failure message: the SIMD level, the signal and the number of stages.
std::string where (TQR::SimdLevel level, const Signal& signal, size_t stages)
{
    return std::string (simdLevelName (level)) + ", " + signal.name + ", " + std::to_string (stages) + " stage(s)";
}
} // namespace

TEST (Biquad, OneStageGivesTheFrameworkFiltersSamples)
{
    // Every case runs once for each level availableSimdLevels reports, with that level set for the
    // scope.
    for (auto level : availableSimdLevels())
    {
        const ScopedSimdLevel scoped (level);

        for (const auto& signal : signals())
        {
            for (const auto& c : sections())
            {
                // The expected samples come from a copy of the input, so y starts from the same
                // samples.
                const auto expected = frameworkChain ({ c }, signal.samples);

                TQR::BiquadState state { c, 0.0f, 0.0f };
                auto y = signal.samples;
                inBlocks (y.size(), [&] (size_t start, int length)
                          { TQR::Biquad::processBlock (state, y.data() + start, length); });

                ASSERT_TRUE (sameBitsOrBothNaN (y, expected)) << where (level, signal, 1);
            }
        }
    }
}

TEST (Biquad, ChainsGiveTheFrameworkFiltersSamplesStageAfterStage)
{
    for (auto level : availableSimdLevels())
    {
        const ScopedSimdLevel scoped (level);

        for (const auto& signal : signals())
        {
            for (size_t length = 1; length <= 9; ++length)
            {
                // Starting the chain at section length moves the leading section along with the
                // length, so different sections come first.
                const auto chain = chainOf (length, length);
                const auto expected = frameworkChain (chain, signal.samples);

                auto states = statesOf (chain);
                const auto pointers = pointersTo (states);
                auto y = signal.samples;
                inBlocks (y.size(), [&] (size_t start, int n)
                          { TQR::Biquad::processChain (pointers.data(), (int) pointers.size(), y.data() + start, n); });

                ASSERT_TRUE (sameBitsOrBothNaN (y, expected)) << where (level, signal, length);
            }
        }
    }
}

TEST (Biquad, PairsGiveEachChannelTheFrameworkFiltersSamples)
{
    // Made once, so both channels draw from one list of signals.
    const auto all = signals();

    for (auto level : availableSimdLevels())
    {
        const ScopedSimdLevel scoped (level);

        for (size_t s = 0; s < all.size(); ++s)
        {
            // Each channel on another signal and through other sections.
            const auto& firstSignal = all[s];
            // Each signal is paired with the next one round the list; the last one pairs with the
            // first.
            const auto& secondSignal = all[(s + 1) % all.size()];

            for (size_t length = 1; length <= 5; ++length)
            {
                const auto firstChain = chainOf (length, 0);
                // The second chain starts three sections later, so the two channels run through
                // different sections.
                const auto secondChain = chainOf (length, 3);

                auto firstStates = statesOf (firstChain);
                auto secondStates = statesOf (secondChain);
                const auto firstPointers = pointersTo (firstStates);
                const auto secondPointers = pointersTo (secondStates);
                auto first = firstSignal.samples;
                auto second = secondSignal.samples;

                // One block length serves both channels; every signal is 3000 samples long, so
                // first.size() covers the second too.
                inBlocks (first.size(), [&] (size_t start, int n)
                          { TQR::Biquad::processChainPair (firstPointers.data(), secondPointers.data(), (int) length, first.data() + start, second.data() + start, n); });

                ASSERT_TRUE (sameBitsOrBothNaN (first, frameworkChain (firstChain, firstSignal.samples))) << where (level, firstSignal, length) << ", first channel";
                ASSERT_TRUE (sameBitsOrBothNaN (second, frameworkChain (secondChain, secondSignal.samples))) << where (level, secondSignal, length) << ", second channel";
            }
        }
    }
}

TEST (Biquad, SilenceAfterALoudSignalSnapsTheStateToZero)
{
    for (auto level : availableSimdLevels())
    {
        const ScopedSimdLevel scoped (level);

        auto states = statesOf (chainOf (3, 0));
        const auto pointers = pointersTo (states);
        auto loud = FilterTestSupport::uniformNoise (512, 1.0f, 21);
        // 512 samples of full-scale noise charge the three stages' states.
        TQR::Biquad::processChain (pointers.data(), 3, loud.data(), 512);

        std::vector<float> silence (512, 0.0f);

        // 400 blocks, 204800 samples of silence, give the states time to decay and reach the snap.
        for (int block = 0; block < 400; ++block)
        {
            // processChain writes its output in place, so the block is cleared again before each
            // call.
            std::fill (silence.begin(), silence.end(), 0.0f);
            TQR::Biquad::processChain (pointers.data(), 3, silence.data(), 512);
        }

        for (const auto& state : states)
        {
            // The check is for exact zero: the states must have been snapped, not merely have
            // decayed small.
            EXPECT_EQ (state.v1, 0.0f) << simdLevelName (level);
            EXPECT_EQ (state.v2, 0.0f) << simdLevelName (level);
        }

        // Only the last block is checked, and every one of its samples must be exactly zero.
        for (auto sample : silence)
            ASSERT_EQ (sample, 0.0f) << simdLevelName (level);
    }
}
