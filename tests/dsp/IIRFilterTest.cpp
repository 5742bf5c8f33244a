/*
 * Tests the biquad stage and its designer: how frequency, q and corners near the Nyquist frequency
 * are clamped, the unity section that designs which cannot be made fall back to, the rounding of
 * the gain root, and the stage's channel handling and reset. Most tests compare the float
 * coefficients from IIRFilter::design exactly, either against another design call that must clamp
 * to the same values or against a section recomputed here from the formula. The other tests run a
 * stage over seeded noise, an impulse or a sine after prepare. The tests that run before prepare
 * or after release show that the stage then leaves the block alone.
 */
#include "IIRFilter.h"
#include "FilterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace FilterTestSupport;

namespace
{
// The seed defaults to 7, so each call with the same length returns the same noise and a failure
// can be reproduced.
std::vector<float> noise (size_t numSamples, float amplitude = 1.0f, unsigned seed = 7)
{
    return uniformNoise (numSamples, amplitude, seed);
}

// EXPECT_EQ on each float field demands bit-identical sections, so a clamped design must round to
// exactly the coefficients of the design it is clamped to.
void expectSameSection (const TQR::IIRFilter::Coefficients& a, const TQR::IIRFilter::Coefficients& b, const char* what)
{
    EXPECT_EQ (a.b0, b.b0) << what;
    EXPECT_EQ (a.b1, b.b1) << what;
    EXPECT_EQ (a.b2, b.b2) << what;
    EXPECT_EQ (a.a1, b.a1) << what;
    EXPECT_EQ (a.a2, b.a2) << what;
}
} // namespace

// At both a low and a very high rate, 1 Hz and 0 Hz give the same section as 2 Hz, so these three
// designs raise any frequency below 2 Hz to 2 Hz before designing.
TEST (IIRFilter, PeakAndShelvesBelowTwoHertzAreDesignedAtTwoHertz)
{
    for (auto type : { TQR::PeakEQ, TQR::LowShelf, TQR::HighShelf })
    {
        for (double sr : { 44100.0, 768000.0 })
        {
            const auto atTwo = TQR::IIRFilter::design (type, 2.0, 0.7, 2.0, sr);
            expectSameSection (TQR::IIRFilter::design (type, 1.0, 0.7, 2.0, sr), atTwo, "1 Hz");
            expectSameSection (TQR::IIRFilter::design (type, 0.0, 0.7, 2.0, sr), atTwo, "0 Hz");
        }
    }
}

// q at or below zero is designed as q 1e-5 and q 5000 as q 1000. The last check requires that the
// q-0 section has finite numerator terms.
TEST (IIRFilter, AllPassClampsItsQ)
{
    using TQR::IIRFilter;
    expectSameSection (IIRFilter::design (TQR::AllPass, 1000.0, 0.0, 1.0, 48000.0),
                       IIRFilter::design (TQR::AllPass, 1000.0, 1.0e-5, 1.0, 48000.0),
                       "q 0 as q 1e-5");
    expectSameSection (IIRFilter::design (TQR::AllPass, 1000.0, -3.0, 1.0, 48000.0),
                       IIRFilter::design (TQR::AllPass, 1000.0, 1.0e-5, 1.0, 48000.0),
                       "negative q as q 1e-5");
    expectSameSection (IIRFilter::design (TQR::AllPass, 1000.0, 5000.0, 1.0, 48000.0),
                       IIRFilter::design (TQR::AllPass, 1000.0, 1000.0, 1.0, 48000.0),
                       "q 5000 as q 1000");

    const auto c = IIRFilter::design (TQR::AllPass, 1000.0, 0.0, 1.0, 48000.0);
    EXPECT_TRUE (std::isfinite (c.b0) && std::isfinite (c.b1) && std::isfinite (c.b2));
}

TEST (IIRFilter, ShelvesWithUnityGainPassTheSignal)
{
    for (auto type : { TQR::LowShelf, TQR::HighShelf })
    {
        for (double slope : { 0.1, 0.5, 1.2 })
        {
            // A shelf of gain 1 has b0 1, b1 equal to a1 and b2 equal to a2, so numerator and
            // denominator cancel and the transfer is 1 at every slope.
            const auto c = TQR::IIRFilter::design (type, 5000.0, slope, 1.0, 48000.0);
            EXPECT_NEAR (c.b0, 1.0f, 1.0e-6f);
            EXPECT_NEAR (c.b1, c.a1, 1.0e-6f);
            EXPECT_NEAR (c.b2, c.a2, 1.0e-6f);

            // The stage takes type, frequency, slope and gain here, and the sample rate only in
            // prepare. The running stage must reproduce the noise within 1e-5.
            TQR::IIRFilter shelf (type, 5000.0, slope, 1.0);
            shelf.prepare (48000.0, 1);
            const auto x = noise (4096);
            auto y = x;
            shelf.process (y.data(), (int) y.size(), 0);

            for (size_t n = 0; n < x.size(); ++n)
                ASSERT_NEAR (y[n], x[n], 1.0e-5f) << "type " << type << ", slope " << slope << ", sample " << n;
        }
    }
}

// The first-order corner lies at half the design frequency. For f = 1000 Hz, -3.01 dB is expected
// at 500 Hz, measured by a least-squares sine fit over 0.2 s after 0.1 s of settling.
TEST (IIRFilter, FirstOrderCornersSitAtHalfTheDesignFrequency)
{
    constexpr double sr = 48000.0;

    for (double f : { 200.0, 1000.0, 4000.0 })
    {
        TQR::IIRFilter lowPass (TQR::LowPass1, f, 0.7, 1.0);
        TQR::IIRFilter highPass (TQR::HighPass1, f, 0.7, 1.0);
        lowPass.prepare (sr, 1);
        highPass.prepare (sr, 1);

        EXPECT_NEAR (toDecibels (sineGain (lowPass, 0.5 * f, sr, 0.1, 0.2)), -3.01, 0.05) << f;
        EXPECT_NEAR (toDecibels (sineGain (highPass, 0.5 * f, sr, 0.1, 0.2)), -3.01, 0.05) << f;
    }
}

TEST (IIRFilter, AmplitudeIsTheSinglePrecisionRootOfTheGain)
{
    // For a gain of 2 the single-precision root moves the rounded section away from the one a
    // double-precision root gives.
    const auto gain = 2.0;
    // W is the design frequency in radians per sample and alpha is sin W / (2 q) for q 0.9, as in
    // the peak formula below.
    const auto W = 2.0 * pi * 3000.0 / 48000.0;
    const auto alpha = 0.5 * std::sin (W) / 0.9;

    // Builds the peak section for a given A, normalised by a0 = 1 + alpha / A. The numerator's
    // middle term equals a1.
    const auto sectionFor = [&] (double A)
    {
        const auto n = 1.0 / (1.0 + alpha / A);
        return TQR::IIRFilter::Coefficients { (float) ((1.0 + alpha * A) * n),
                                              (float) (-2.0 * std::cos (W) * n),
                                              (float) ((1.0 - alpha * A) * n),
                                              (float) (-2.0 * std::cos (W) * n),
                                              (float) ((1.0 - alpha / A) * n) };
    };

    const auto singleRoot = sectionFor ((double) std::sqrt ((float) gain));
    const auto doubleRoot = sectionFor (std::sqrt (gain));
    // This guard makes the final comparison meaningful: if both roots rounded to the same section,
    // matching singleRoot would not show which root design uses.
    ASSERT_FALSE (singleRoot.b0 == doubleRoot.b0 && singleRoot.b2 == doubleRoot.b2 && singleRoot.a2 == doubleRoot.a2);

    expectSameSection (TQR::IIRFilter::design (TQR::PeakEQ, 3000.0, 0.9, gain, 48000.0), singleRoot, "peak, gain 2");
}

// The stage first runs loud noise at 44.1 kHz and is then prepared at 48 kHz. Its impulse response
// must then equal a fresh 48 kHz stage bit for bit, so prepare recomputes the section for the new
// rate and clears each channel's memory. Channel 1 is used, so two channels are prepared.
TEST (IIRFilter, PrepareAgainClearsTheMemory)
{
    TQR::IIRFilter used (TQR::HighShelf, 12000.0, 0.5, 0.954992586021436);
    TQR::IIRFilter fresh (TQR::HighShelf, 12000.0, 0.5, 0.954992586021436);
    used.prepare (44100.0, 2);
    fresh.prepare (48000.0, 2);

    auto loud = noise (1000, 4.0f);
    used.process (loud.data(), (int) loud.size(), 1);
    used.prepare (48000.0, 2);

    EXPECT_EQ (impulseResponse (used, 500, 1), impulseResponse (fresh, 500, 1));
}

// process must leave the block unchanged before prepare, for a channel index outside the prepared
// ones (1 or -1 with one channel), for a zero-length block, and after release, which leaves no
// channel filters.
TEST (IIRFilter, UnpreparedReleasedOrUnknownChannelsLeaveTheBlockAlone)
{
    TQR::IIRFilter stage (TQR::LowPass2, 1000.0, 0.7, 1.0);
    const auto x = noise (64);
    auto y = x;

    stage.process (y.data(), 64, 0);
    EXPECT_EQ (y, x) << "unprepared";

    stage.prepare (48000.0, 1);
    stage.process (y.data(), 64, 1);
    stage.process (y.data(), 64, -1);
    stage.process (y.data(), 0, 0);
    EXPECT_EQ (y, x) << "channel out of range or empty block";

    stage.release();
    EXPECT_EQ (stage.getNumChannelFilters(), 0);
    stage.process (y.data(), 64, 0);
    EXPECT_EQ (y, x) << "released";
}

TEST (IIRFilter, CornersAtOrAboveNyquistAreDesignedJustBelowIt)
{
    // Designed at a corner at or above the Nyquist frequency, a section would alias back into the
    // band (a 12 kHz shelf at 11025 Hz acting at 975 Hz) or be unstable (a 20 kHz shelf at
    // 22050 Hz). Every second-order design takes the highest corner the rate allows instead, and
    // stays stable.
    using TQR::IIRFilter;

    for (auto type : { TQR::HighPass2, TQR::LowPass2, TQR::PeakEQ, TQR::AllPass, TQR::BandPass, TQR::LowShelf, TQR::HighShelf })
    {
        for (double sr : { 8000.0, 11025.0, 16000.0, 22050.0, 24000.0, 32000.0 })
        {
            // highestCornerRatio times the rate is the highest corner designed as asked. The
            // section there must be stable, and every requested corner above it must yield exactly
            // that section.
            const auto highest = IIRFilter::highestCornerRatio * sr;
            const auto atHighest = IIRFilter::design (type, highest, 0.5, 0.8, sr);
            ASSERT_TRUE (IIRFilter::isStable (atHighest)) << "type " << type << " at " << sr;

            for (double f : { 0.49 * sr, 0.5 * sr, 0.75 * sr, sr, 12000.0, 20000.0 })
            {
                // Candidates at or below the highest corner, such as 12 kHz at 32 kHz, are skipped
                // here. The next test covers them.
                if (f > highest)
                    expectSameSection (IIRFilter::design (type, f, 0.5, 0.8, sr), atHighest, "above the highest corner");
            }
        }
    }
}

// Every corner below the highest is designed where it was asked for, however close to the
// Nyquist frequency, and the highest corner itself still has a stable section of its design: the equalisers' shelves (20 kHz from a rate of 40008 Hz, 12 kHz from
// 24005 Hz, 5 kHz from 10002 Hz) come out as the shelf formula gives them, and every design
// differs from the one at the highest corner and is stable.
TEST (IIRFilter, CornersBelowTheHighestAreDesignedWhereAsked)
{
    using TQR::IIRFilter;

    // Recomputes the high shelf in double from the float root of the gain, with beta = sin W ·
    // sqrt((1/slope − 1)(A² + 1) + 2A), normalises by a0 and rounds each term to float. Exact
    // equality then pins the designer to this formula.
    const auto highShelf = [] (double f, double slope, double gain, double sr)
    {
        const auto A = (double) std::sqrt ((float) gain);
        const auto W = 2.0 * pi * f / sr;
        const auto cosW = std::cos (W);
        const auto beta = std::sin (W) * std::sqrt ((1.0 / slope - 1.0) * (A * A + 1.0) + 2.0 * A);
        const auto a0 = (A + 1.0) - (A - 1.0) * cosW + beta;
        return IIRFilter::Coefficients { (float) (A * ((A + 1.0) + (A - 1.0) * cosW + beta) / a0),
                                         (float) (-2.0 * A * ((A - 1.0) + (A + 1.0) * cosW) / a0),
                                         (float) (A * ((A + 1.0) + (A - 1.0) * cosW - beta) / a0),
                                         (float) (2.0 * ((A - 1.0) - (A + 1.0) * cosW) / a0),
                                         (float) (((A + 1.0) - (A - 1.0) * cosW - beta) / a0) };
    };

    struct Shelf
    {
        double frequency, slope, gain;
    };

    for (const Shelf shelf : { Shelf { 20000.0, 1.2, 0.9772372209558107 }, Shelf { 12000.0, 0.5, 0.954992586021436 }, Shelf { 5000.0, 0.1, 0.9440608762859234 } })
    {
        for (double share : { 0.475, 0.48, 0.49, 0.499, 0.4998, 0.49989 })
        {
            // The rate is the corner divided by its share of the rate. For example, 20 kHz at a
            // share of 0.49989 gives about 40008.8 Hz, the case closest to the Nyquist frequency.
            // Each of these must be stable and unclamped.
            const auto sr = shelf.frequency / share;
            const auto section = IIRFilter::design (TQR::HighShelf, shelf.frequency, shelf.slope, shelf.gain, sr);
            ASSERT_TRUE (IIRFilter::isStable (section)) << shelf.frequency << " Hz at " << sr;
            expectSameSection (section, highShelf (shelf.frequency, shelf.slope, shelf.gain, sr), "shelf below the highest corner");
        }
    }

    for (auto type : { TQR::HighPass2, TQR::LowPass2, TQR::PeakEQ, TQR::AllPass, TQR::BandPass, TQR::LowShelf, TQR::HighShelf })
    {
        for (double sr : { 8000.0, 10000.0, 24000.0, 40000.0, 48000.0 })
        {
            // The highest corner itself still gives the design's own stable section, not the
            // pass-through of a design that cannot be made.
            const auto atHighest = IIRFilter::design (type, IIRFilter::highestCornerRatio * sr, 0.5, 0.8, sr);
            // The all-zero section with b0 1 is the unity section that designs which cannot be
            // made return. The highest corner must still give a real section.
            ASSERT_FALSE (atHighest.b0 == 1.0f && atHighest.b1 == 0.0f && atHighest.b2 == 0.0f && atHighest.a1 == 0.0f && atHighest.a2 == 0.0f)
                << "type " << type << " at " << sr << ": no section at the highest corner";

            for (double share : { 0.475, 0.49, 0.499, 0.4998 })
            {
                const auto section = IIRFilter::design (type, share * sr, 0.5, 0.8, sr);
                ASSERT_TRUE (IIRFilter::isStable (section)) << "type " << type << " at " << share << " of " << sr;
                // A section equal to the one at the highest corner would mean this lower corner
                // had been moved up, which must not happen for any share.
                EXPECT_FALSE (section.b0 == atHighest.b0 && section.b1 == atHighest.b1 && section.a1 == atHighest.a1 && section.a2 == atHighest.a2)
                    << "type " << type << " at " << share << " of " << sr << " moved to the highest corner";
            }
        }
    }
}

TEST (IIRFilter, ShelfAboveNyquistStaysBetweenUnityAndItsPlateau)
{
    // The colour equaliser's 12 kHz shelf (-0.4 dB, slope 0.5) at 22050 Hz: designed just below
    // the Nyquist frequency, it is flat through the band and turns toward its plateau only at
    // the very top, nowhere a boost nor a cut beyond the plateau.
    const auto gain = 0.954992586021436;

    // At each of these rates, 12 kHz is at or above the Nyquist frequency (5512.5, 8000, 11025 and
    // 12000 Hz), so the clamped design is what gets measured.
    for (double sr : { 11025.0, 16000.0, 22050.0, 24000.0 })
    {
        const auto at = [&] (double f)
        { return std::abs (designResponse (TQR::HighShelf, 12000.0, 0.5, gain, sr, 2.0 * pi * f / sr)); };

        EXPECT_NEAR (toDecibels (at (0.0)), 0.0, 0.001) << sr;
        EXPECT_NEAR (toDecibels (at (1000.0)), 0.0, 0.01) << sr;
        EXPECT_NEAR (toDecibels (at (0.45 * sr)), 0.0, 0.01) << sr;

        // The magnitude is swept in 50 Hz steps up to the Nyquist frequency and must stay within
        // the range from the plateau gain to 1, with 1e-6 of slack.
        for (double f = 0.0; f <= 0.5 * sr; f += 50.0)
        {
            ASSERT_LE (at (f), 1.0 + 1.0e-6) << sr << " Hz at " << f << " Hz";
            ASSERT_GE (at (f), gain - 1.0e-6) << sr << " Hz at " << f << " Hz";
        }
    }
}

TEST (IIRFilter, SectionsThatCannotBeDesignedPassTheSignal)
{
    using TQR::IIRFilter;
    // A default-constructed Coefficients is taken as the unity section the designer falls back to.
    const IIRFilter::Coefficients unity;
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        TQR::FilterTypeValues type;
        double frequency, q, gain, sampleRate;
        const char* what;
    };

    const Case cases[] = {
        { TQR::LowPass2, 1000.0, -0.7, 1.0, 48000.0, "negative q: unstable" },
        { TQR::PeakEQ, 1000.0, 0.7, 0.0, 48000.0, "peak of gain 0: not finite" },
        { TQR::HighShelf, 12000.0, 0.5, 0.9, 0.0, "rate 0" },
        { TQR::HighPass2, 1000.0, 0.7, 1.0, nan, "rate not a number" },
        { TQR::BandPass, nan, 0.7, 1.0, 48000.0, "frequency not a number" },
    };

    for (const auto& c : cases)
    {
        // Each failing case must come back as exactly that unity section.
        const auto section = IIRFilter::design (c.type, c.frequency, c.q, c.gain, c.sampleRate);
        expectSameSection (section, unity, c.what);

        // Even when prepared at rate 0 or NaN, the stage built from a failing design must leave
        // the noise unchanged.
        IIRFilter stage (c.type, c.frequency, c.q, c.gain);
        stage.prepare (c.sampleRate, 1);
        const auto x = noise (256);
        auto y = x;
        stage.process (y.data(), (int) y.size(), 0);
        EXPECT_EQ (y, x) << c.what;
    }
}
