// The side chains' second-order Butterworth high-pass at every host rate from 8 to 384 kHz, every
// oversampling factor from 1 to 16 and settings from 20.01 to 400 Hz. Its poles lie within
// 2 pi f / sr of z = 1 (8e-5 for 20 Hz at 16 x 96 kHz), where the section's coefficients rounded
// to float put them on or outside the unit circle: the side chain then ran away to infinity,
// and the gain element shut (or, with a pole on the circle, wandered), while well before that
// the response was off by tenths of a decibel (already at 96 kHz without oversampling for the
// lowest settings).

#include "ButterworthHighPass.h"
#include "FilterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace FilterTestSupport;

namespace
{
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build runs the extremes and the rates where the rounded section failed first.
constexpr double hostRates[] = { 8000.0, 44100.0, 96000.0, 384000.0 };
constexpr int factors[] = { 1, 2, 8, 16 };
#else
constexpr double hostRates[] = { 8000.0, 11025.0, 16000.0, 22050.0, 24000.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0 };
constexpr int factors[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
#endif

// From the lowest setting that switches the high-pass on to the highest, a third of an octave
// apart, with the lowest ones closer together.
constexpr double settings[] = { 20.01, 20.1, 22.0, 25.0, 31.5, 40.0, 50.0, 63.0, 81.0, 100.0, 125.0, 160.0, 200.0, 250.0, 315.0, 400.0 };

constexpr int blockSize = 4096;

// |H| of the analogue Butterworth high-pass, s^2 / (s^2 + sqrt (2) s + 1), with its frequency
// axis seen through the bilinear transform prewarped at the corner (w / wc = tan (pi p / sr) /
// tan (pi f / sr), which is p / f wherever the rate lies far above both).
double analogueButterworth (double corner, double probe, double rate)
{
    const auto w = std::tan (pi * probe / rate) / std::tan (pi * corner / rate);
    return w * w / std::sqrt (1.0 + w * w * w * w);
}

// A filter set to the corner at the rate, as the compressor sets its side-chain high-passes.
TQR::ButterworthHighPass makeHighPass (double corner, double rate)
{
    TQR::ButterworthHighPass filter;
    filter.setDesign (TQR::ButterworthHighPass::design (corner, rate));
    return filter;
}

// Runs a signal through the filter in blocks of blockSize, as the side chain does.
void run (TQR::ButterworthHighPass& filter, std::vector<float>& data)
{
    for (size_t start = 0; start < data.size(); start += blockSize)
        filter.processSamples (data.data() + start, (int) std::min<size_t> (blockSize, data.size() - start));
}

std::string where (double hostRate, int factor, double corner)
{
    return std::to_string ((int) hostRate) + " Hz x " + std::to_string (factor) + ", " + std::to_string (corner) + " Hz";
}

class HighPassAtHostRate : public testing::TestWithParam<double>
{
};
} // namespace

// The response from the filter's own impulse response, long enough to decay by about 80 dB, at
// half the corner (-12.3 dB), the corner (-3.01 dB) and twice the corner (-0.26 dB).
TEST_P (HighPassAtHostRate, MagnitudeFollowsTheAnalogueButterworthWithinATenthOfADecibel)
{
    const auto hostRate = GetParam();

    for (const auto factor : factors)
    {
        const auto rate = hostRate * factor;

        for (const auto corner : settings)
        {
            auto filter = makeHighPass (corner, rate);
            std::vector<float> h ((size_t) std::ceil (2.0 * rate / corner), 0.0f);
            h[0] = 1.0f;
            run (filter, h);

            for (const auto probe : { 0.5 * corner, corner, 2.0 * corner })
            {
                const auto measured = std::abs (spectrumAt (h, 2.0 * pi * probe / rate));
                const auto expected = analogueButterworth (corner, probe, rate);
                ASSERT_NEAR (toDecibels (measured), toDecibels (expected), 0.1) << where (hostRate, factor, corner) << ", at " << probe << " Hz";
            }
        }
    }
}

// A quarter of a second of full-scale noise at every rate, factor and setting, and ten seconds
// where the rounded section's poles left the unit circle: every output sample finite and within
// the bound the high-pass keeps for an input within +-1 (the sum of its impulse response's
// magnitudes, 2.43 where the rate lies far above the corner).
TEST_P (HighPassAtHostRate, FullScaleNoiseStaysFiniteAndBounded)
{
    const auto hostRate = GetParam();
    const auto noise = uniformNoise (1 << 16, 1.0f, 27);

    const auto runNoise = [&] (int factor, double corner, double seconds)
    {
        const auto rate = hostRate * factor;
        auto filter = makeHighPass (corner, rate);
        const auto length = (long) (seconds * rate);
        std::vector<float> block (blockSize);
        float peak = 0.0f;

        for (long start = 0; start < length; start += blockSize)
        {
            for (int i = 0; i < blockSize; ++i)
                block[(size_t) i] = noise[(size_t) ((start + i) & ((1 << 16) - 1))];

            filter.processSamples (block.data(), blockSize);

            for (const auto sample : block)
                peak = std::isfinite (sample) ? std::max (peak, std::abs (sample)) : std::numeric_limits<float>::infinity();
        }

        EXPECT_LT (peak, 2.5f) << where (hostRate, factor, corner) << ", " << seconds << " s";
    };

    for (const auto factor : factors)
        for (const auto corner : settings)
            runNoise (factor, corner, 0.25);

    // Ten seconds at the lowest settings and the highest factor of the rates where the rounded
    // section ran away (96 kHz x 16 at 20.1 Hz within a tenth of a second, as did 176.4 kHz x 16
    // at 20.01 Hz and 352.8 kHz x 16 at 20.1 Hz).
    if (hostRate >= 88200.0)
        for (const auto corner : { 20.01, 20.1 })
            runNoise (16, corner, 10.0);
}

INSTANTIATE_TEST_SUITE_P (EveryHostRate,
                          HighPassAtHostRate,
                          testing::ValuesIn (hostRates),
                          [] (const testing::TestParamInfo<double>& info)
                          { return std::to_string ((int) info.param) + "Hz"; });
