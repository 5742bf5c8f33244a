// Every stage design, run as a one-stage cascade, must have the frequency response of its own
// coefficients: the biquad's transfer function, or the trapezoidal state-variable filter's
// analogue prototype under the bilinear map. The response is measured from the impulse
// response and a DFT at several frequencies around the design frequency, at several rates.

#include "FilterCascade.h"
#include "FilterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

using namespace FilterTestSupport;

namespace
{
struct Design
{
    const char* name;
    TQR::FilterTypeValues type;
    double frequency;
    double q;
    double gain;
    double seconds; ///< impulse response length: long enough for the stage to decay
};

const Design designs[] = {
    { "HighPass2", TQR::HighPass2, 1000.0, 0.707, 1.0, 0.05 },
    { "LowPass2", TQR::LowPass2, 1000.0, 2.0, 1.0, 0.05 },
    { "PeakEQ", TQR::PeakEQ, 1000.0, 1.5, 4.0, 0.05 },
    { "AllPass", TQR::AllPass, 1000.0, 0.5, 1.0, 0.05 },
    { "BandPass", TQR::BandPass, 1000.0, 3.0, 1.0, 0.05 },
    { "LowShelf", TQR::LowShelf, 1000.0, 0.8, 0.25, 0.05 },
    { "HighShelf", TQR::HighShelf, 1000.0, 1.0, 3.0, 0.05 },
    { "HighPass1", TQR::HighPass1, 1000.0, 0.7, 1.0, 0.05 },
    { "LowPass1", TQR::LowPass1, 1000.0, 0.7, 1.0, 0.05 },
    { "SVLowPass", TQR::SVLowPass, 1000.0, 0.707, 1.0, 0.05 },
    { "SVBandPass", TQR::SVBandPass, 1000.0, 2.0, 1.0, 0.05 },
    { "SVHighPass", TQR::SVHighPass, 1000.0, 0.5, 1.0, 0.05 },
    { "SVPeak", TQR::SVPeak, 1000.0, 1.0, 1.0, 0.05 },
    { "SVNone", TQR::SVNone, 1000.0, 1.0, 1.0, 0.01 },
    { "SVBell", TQR::SVBell, 1000.0, 1.5, 4.0, 0.05 },
    { "SVLowShelf", TQR::SVLowShelf, 1000.0, 0.707, 0.25, 0.05 },
    { "SVHighShelf", TQR::SVHighShelf, 1000.0, 0.707, 3.0, 0.05 },
    // The stages of the product's colour equaliser and limiter side-chain equaliser.
    { "ColourHighPass", TQR::SVHighPass, 9.5, 0.796, 1.0, 1.0 },
    { "ColourBell22", TQR::SVBell, 22.5, 5.0, 0.9931160484209338, 2.0 },
    { "ColourBell40", TQR::SVBell, 40.0, 0.7, 1.0069316688518042, 0.5 },
    { "ColourBell230", TQR::SVBell, 230.0, 0.3, 0.9959785837251127, 0.2 },
    { "ColourShelf12k", TQR::HighShelf, 12000.0, 0.5, 0.954992586021436, 0.02 },
    { "ColourShelf20k", TQR::HighShelf, 20000.0, 1.2, 0.9772372209558107, 0.02 },
    { "SideChainShelf5k", TQR::HighShelf, 5000.0, 0.1, 0.9440608762859234, 0.02 },
    { "SideChainLowShelf", TQR::SVLowShelf, 20.0, 0.5, 0.9440608762859234, 0.5 },
};

void PrintTo (const Design& design, std::ostream* os)
{
    *os << design.name << " (type " << (int) design.type << ", " << design.frequency << " Hz, q " << design.q
        << ", gain " << design.gain << ")";
}

const double rates[] = { 44100.0, 48000.0, 96000.0, 768000.0 };

class StageResponse : public ::testing::TestWithParam<std::tuple<Design, double>>
{
};
} // namespace

TEST_P (StageResponse, MeasuredResponseMatchesTheDesignsTransferFunction)
{
    const auto& [design, sampleRate] = GetParam();

    TQR::FilterCascade cascade;
    cascade.addStage (design.type, design.frequency, design.q, design.gain);
    cascade.prepare (sampleRate, 1);

    const auto h = impulseResponse (cascade, (int) std::ceil (design.seconds * sampleRate));

    // The state-variable stages compute in double, so only the float samples limit the match.
    // The biquads compute in float: in transposed direct form II their rounding noise is
    // amplified roughly in proportion to sampleRate / frequency, which at 768 kHz and 1 kHz
    // reaches about 1e-3 (0.01 dB), the same in any float biquad of that form.
    const auto isBiquad = design.type <= TQR::LowPass1;
    const auto relativeTolerance = isBiquad ? 2.0e-4 : 1.0e-5;
    const auto roundingAllowance = isBiquad ? 5.0e-6 * sampleRate / design.frequency : 0.0;

    for (double ratio : { 0.1, 0.5, 0.9, 1.0, 1.1, 2.0, 10.0 })
    {
        const auto f = design.frequency * ratio;

        if (f > 0.45 * sampleRate)
            continue;

        const auto omega = 2.0 * pi * f / sampleRate;
        const auto expected = designResponse (design.type, design.frequency, design.q, design.gain, sampleRate, omega);
        const auto measured = spectrumAt (h, omega);

        EXPECT_LE (std::abs (measured - expected), 1.0e-6 + relativeTolerance * std::abs (expected) + roundingAllowance)
            << design.name << " at " << f << " Hz, " << sampleRate << " Hz: measured |H| "
            << std::abs (measured) << " arg " << std::arg (measured) << ", design |H| "
            << std::abs (expected) << " arg " << std::arg (expected);
    }
}

INSTANTIATE_TEST_SUITE_P (AllDesigns,
                          StageResponse,
                          ::testing::Combine (::testing::ValuesIn (designs), ::testing::ValuesIn (rates)),
                          [] (const auto& info)
                          {
                              return std::string (std::get<0> (info.param).name) + "_"
                                     + std::to_string ((int) std::get<1> (info.param));
                          });

// The design formulas themselves, checked at landmarks of each response: gains that the
// textbook form of each design has at DC, at Nyquist or at its characteristic frequency.
TEST (StageDesign, ResponsesHaveTheirDesignLandmarks)
{
    struct Landmark
    {
        const char* name;
        TQR::FilterTypeValues type;
        double frequency, q, gain;
        double probe; ///< frequency probed, Hz; 0 = DC, -1 = Nyquist
        double expectedDb; ///< magnitude there
        double toleranceDb;
    };

    constexpr double sr = 48000.0;
    constexpr double butterworth = 0.70710678118654752;
    const auto halfPower = toDecibels (butterworth);

    const Landmark landmarks[] = {
        { "HighPass2 corner", TQR::HighPass2, 1000, butterworth, 1, 1000, halfPower, 0.01 },
        { "HighPass2 Nyquist", TQR::HighPass2, 1000, butterworth, 1, -1, 0.0, 0.001 },
        { "HighPass2 decade below", TQR::HighPass2, 1000, butterworth, 1, 100, -40.0, 0.1 },
        { "LowPass2 corner", TQR::LowPass2, 1000, butterworth, 1, 1000, halfPower, 0.01 },
        { "LowPass2 DC", TQR::LowPass2, 1000, butterworth, 1, 0, 0.0, 0.001 },
        { "LowPass2 resonance", TQR::LowPass2, 1000, 4.0, 1, 1000, toDecibels (4.0), 0.01 },
        { "BandPass centre", TQR::BandPass, 1000, 3.0, 1, 1000, 0.0, 0.01 },
        { "PeakEQ centre boost", TQR::PeakEQ, 1000, 1.5, 4.0, 1000, toDecibels (4.0), 0.01 },
        { "PeakEQ centre cut", TQR::PeakEQ, 1000, 0.5, 0.25, 1000, toDecibels (0.25), 0.01 },
        { "PeakEQ DC", TQR::PeakEQ, 1000, 1.5, 4.0, 0, 0.0, 0.001 },
        { "AllPass flat", TQR::AllPass, 1000, 0.5, 1, 3000, 0.0, 0.001 },
        { "LowShelf plateau", TQR::LowShelf, 1000, 0.8, 0.25, 0, toDecibels (0.25), 0.01 },
        { "LowShelf midpoint", TQR::LowShelf, 1000, 0.8, 0.25, 1000, toDecibels (0.5), 0.01 },
        { "LowShelf top", TQR::LowShelf, 1000, 0.8, 0.25, -1, 0.0, 0.01 },
        { "HighShelf plateau", TQR::HighShelf, 1000, 1.0, 3.0, -1, toDecibels (3.0), 0.01 },
        { "HighShelf midpoint", TQR::HighShelf, 1000, 1.0, 3.0, 1000, toDecibels (std::sqrt (3.0)), 0.01 },
        { "HighShelf bottom", TQR::HighShelf, 1000, 1.0, 3.0, 0, 0.0, 0.01 },
        // Bilinear transform of a pole at pi f rad/s: the corner is at half the frequency.
        { "HighPass1 corner", TQR::HighPass1, 1000, 1, 1, 500, halfPower, 0.01 },
        { "HighPass1 Nyquist", TQR::HighPass1, 1000, 1, 1, -1, 0.0, 0.001 },
        { "LowPass1 corner", TQR::LowPass1, 1000, 1, 1, 500, halfPower, 0.01 },
        { "LowPass1 DC", TQR::LowPass1, 1000, 1, 1, 0, 0.0, 0.001 },
        // The state-variable designs far below Nyquist, where tanh and tan prewarping agree.
        { "SVLowPass corner", TQR::SVLowPass, 100, butterworth, 1, 100, halfPower, 0.01 },
        { "SVLowPass DC", TQR::SVLowPass, 100, butterworth, 1, 0, 0.0, 0.001 },
        { "SVHighPass corner", TQR::SVHighPass, 100, butterworth, 1, 100, halfPower, 0.01 },
        { "SVHighPass Nyquist", TQR::SVHighPass, 100, butterworth, 1, -1, 0.0, 0.001 },
        { "SVBandPass centre", TQR::SVBandPass, 100, 2.0, 1, 100, toDecibels (2.0), 0.01 },
        { "SVPeak centre", TQR::SVPeak, 100, 2.0, 1, 100, toDecibels (4.0), 0.01 },
        { "SVBell centre", TQR::SVBell, 100, 1.5, 4.0, 100, toDecibels (4.0), 0.01 },
        { "SVBell far away", TQR::SVBell, 100, 1.5, 4.0, 10000, 0.0, 0.01 },
        { "SVLowShelf plateau", TQR::SVLowShelf, 100, 0.707, 0.25, 0, toDecibels (0.25), 0.001 },
        { "SVLowShelf midpoint", TQR::SVLowShelf, 100, 0.707, 0.25, 100, toDecibels (0.5), 0.01 },
        { "SVHighShelf plateau", TQR::SVHighShelf, 100, 0.707, 3.0, -1, toDecibels (3.0), 0.001 },
        { "SVHighShelf midpoint", TQR::SVHighShelf, 100, 0.707, 3.0, 100, toDecibels (std::sqrt (3.0)), 0.01 },
    };

    for (const auto& l : landmarks)
    {
        const auto omega = l.probe < 0 ? pi : 2.0 * pi * l.probe / sr;
        const auto magnitude = std::abs (designResponse (l.type, l.frequency, l.q, l.gain, sr, omega));
        EXPECT_NEAR (toDecibels (std::max (magnitude, 1.0e-15)), l.expectedDb, l.toleranceDb) << l.name;
    }
}
