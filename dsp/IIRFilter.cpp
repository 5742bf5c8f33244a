/*
 * Designs each biquad or first-order stage in double precision, rounds it to a float section and
 * runs it per channel with Biquad. prepare() limits second-order corners below Nyquist, computes
 * the section with sectionOf() and swaps in a pass-through when isStable() rejects it. It then
 * gives every channel fresh state that carries a copy of the section. process() looks the channel
 * up and runs its block in place.
 */
#include "IIRFilter.h"

#include <cmath>

namespace TQR
{
namespace
{
    constexpr double pi = 3.141592653589793238;

    IIRFilter::Coefficients toFloat (double b0, double b1, double b2, double a1, double a2) noexcept
    {
        // Rounding happens before isStable(), so stability is judged on the float values the
        // filter actually runs.
        return { (float) b0, (float) b1, (float) b2, (float) a1, (float) a2 };
    }

    // The amplitude of the peak and shelf designs: the root of the gain taken in single
    // precision, 0 when it is not positive.
    double amplitudeOf (double gain) noexcept
    {
        // For a gain of 4 the amplitude is 2. A negative gain gives NaN, and both NaN and 0 fail
        // the test and become 0.
        const auto root = std::sqrt ((float) gain);
        return root > 0.0f ? (double) root : 0.0;
    }

    // Angular frequency of the peak and shelf designs, with a 2 Hz floor.
    double flooredOmega (double frequency, double sampleRate) noexcept
    {
        // Below 2 Hz the angle is taken at 2 Hz, which is 4 pi / sr, or about 2.6e-4 rad at 48
        // kHz.
        return frequency < 2.0 ? 4.0 * pi / sampleRate
                               : 2.0 * pi * frequency / sampleRate;
    }
} // namespace

IIRFilter::IIRFilter (FilterTypeValues designType, double designFrequency, double designQ, double designGain) noexcept
    : Filter (designType, designFrequency, designQ, designGain)
{
}

double IIRFilter::limitedCorner (double frequency, double sampleRate) noexcept
{
    // At 44.1 kHz highest is 22045.59 Hz, so a 22050 Hz corner drops to that value, and lower
    // corners come back unchanged.
    const auto highest = highestCornerRatio * sampleRate;
    return frequency > highest ? highest : frequency;
}

bool IIRFilter::isStable (const Coefficients& section) noexcept
{
    // For example, a1 = -1.8 and a2 = 0.81 (a double pole at 0.9) pass, since 1.8 < 1.81; a2 = 1
    // fails the first test.
    const auto a1 = (double) section.a1;
    const auto a2 = (double) section.a2;
    const bool finite = std::isfinite (section.b0) && std::isfinite (section.b1) && std::isfinite (section.b2)
                        && std::isfinite (a1) && std::isfinite (a2);

    // The poles of z^2 + a1 z + a2 lie inside the unit circle exactly when these hold.
    return finite && std::abs (a2) < 1.0 && std::abs (a1) < 1.0 + a2;
}

IIRFilter::Coefficients IIRFilter::design (int type, double frequency, double q, double gain, double sampleRate) noexcept
{
    const bool secondOrder = type >= HighPass2 && type <= HighShelf;
    const auto section = sectionOf (type, secondOrder ? limitedCorner (frequency, sampleRate) : frequency, q, gain, sampleRate);
    // A rejected section becomes the default, b0 = 1 with the rest 0, which copies input to
    // output.
    return isStable (section) ? section : Coefficients {};
}

IIRFilter::Coefficients IIRFilter::sectionOf (int type, double frequency, double q, double gain, double sampleRate) noexcept
{
    switch (type)
    {
        case HighPass2:
        {
            const auto c = std::tan (pi * frequency / sampleRate);
            // d is 1 / a0, so every coefficient is divided through by a0. A q of 0 makes c / q
            // infinite and d zero, so a2 = 0 * -infinity is NaN and design() falls back to the
            // pass-through.
            const auto d = 1.0 / (c / q + 1.0 + c * c);
            return toFloat (d, -2.0 * d, d, 2.0 * d * (c * c - 1.0), d * (1.0 - c / q + c * c));
        }

        case LowPass2:
        {
            const auto t = 1.0 / std::tan (pi * frequency / sampleRate);
            const auto d = 1.0 / (t / q + 1.0 + t * t);
            return toFloat (d, 2.0 * d, d, 2.0 * d * (1.0 - t * t), d * (1.0 - t / q + t * t));
        }

        case BandPass:
        {
            const auto c = std::tan (pi * frequency / sampleRate);
            const auto d = 1.0 / (c / q + 1.0 + c * c);
            const auto b0 = c * d / q;
            return toFloat (b0, 0.0, -b0, 2.0 * d * (c * c - 1.0), d * (1.0 - c / q + c * c));
        }

        case PeakEQ:
        {
            const auto A = amplitudeOf (gain);
            const auto W = flooredOmega (frequency, sampleRate);
            const auto alpha = 0.5 * std::sin (W) / q;
            // With A = 0, alpha / A is infinite and n is 0, so a2 comes out NaN and the design is
            // rejected.
            const auto n = 1.0 / (1.0 + alpha / A);
            const auto b1 = -2.0 * std::cos (W) * n;
            return toFloat ((1.0 + alpha * A) * n, b1, (1.0 - alpha * A) * n, b1, (1.0 - alpha / A) * n);
        }

        case LowShelf:
        case HighShelf:
        {
            const auto A = amplitudeOf (gain);
            const auto W = flooredOmega (frequency, sampleRate);
            const auto cosW = std::cos (W);
            // At q = 1 the root is sqrt (2 A). A negative argument makes beta NaN, which design()
            // rejects.
            const auto beta = std::sin (W) * std::sqrt ((1.0 / q - 1.0) * (A * A + 1.0) + 2.0 * A);

            if (type == LowShelf)
            {
                const auto a0 = (A + 1.0) + (A - 1.0) * cosW + beta;
                return toFloat (A * ((A + 1.0) - (A - 1.0) * cosW + beta) / a0,
                                2.0 * A * ((A - 1.0) - (A + 1.0) * cosW) / a0,
                                A * ((A + 1.0) - (A - 1.0) * cosW - beta) / a0,
                                -2.0 * ((A - 1.0) + (A + 1.0) * cosW) / a0,
                                ((A + 1.0) + (A - 1.0) * cosW - beta) / a0);
            }

            const auto a0 = (A + 1.0) - (A - 1.0) * cosW + beta;
            return toFloat (A * ((A + 1.0) + (A - 1.0) * cosW + beta) / a0,
                            -2.0 * A * ((A - 1.0) + (A + 1.0) * cosW) / a0,
                            A * ((A + 1.0) + (A - 1.0) * cosW - beta) / a0,
                            2.0 * ((A - 1.0) - (A + 1.0) * cosW) / a0,
                            ((A + 1.0) - (A - 1.0) * cosW - beta) / a0);
        }

        case AllPass:
        {
            const auto W = 2.0 * pi * frequency * (1.0 / sampleRate);
            // q is clamped to 1e-5 ... 1000: a Q of 0 would divide by zero.
            const auto D = q < 1.0e-5 ? 2.0e-5 : (q > 1000.0 ? 2000.0 : 2.0 * q);
            const auto alpha = std::sin (W) / D;
            const auto n = 1.0 / (1.0 + alpha);
            const auto b0 = (1.0 - alpha) * n;
            const auto b1 = -2.0 * std::cos (W) * n;
            // The numerator is the denominator reversed (b0 = a2, b2 = 1 after normalising), which
            // keeps the magnitude at 1 at every frequency.
            return toFloat (b0, b1, (1.0 + alpha) * n, b1, b0);
        }

        case HighPass1:
        case LowPass1:
        {
            // Bilinear transform without prewarping, of a pole at pi f rad/s: the corner
            // lands at about half the design frequency.
            const auto B = pi * frequency;
            const auto c = 1.0 / (2.0 * sampleRate + B);
            // At 48 kHz and f = 1000 Hz, B is 3141.6, c is 1 / 99141.6 and a1 = -92858.4 /
            // 99141.6, about -0.9366.
            const auto a1 = -(2.0 * sampleRate - B) * c;

            if (type == HighPass1)
            {
                const auto b0 = 2.0 * sampleRate * c;
                return toFloat (b0, -b0, 0.0, a1, 0.0);
            }

            const auto b0 = B * c;
            return toFloat (b0, b0, 0.0, a1, 0.0);
        }

        default:
            return {};
    }
}

void IIRFilter::prepare (double newSampleRate, int newNumChannels)
{
    Effect::prepare (newSampleRate, newNumChannels);

    coefficients = design (type, frequency, q, gain, newSampleRate);

    // A negative count gives no channels. Every channel starts at rest with its own copy of the
    // section, so a prepare() also clears the filter memory.
    channelStates.assign ((size_t) (newNumChannels > 0 ? newNumChannels : 0), BiquadState { coefficients, 0.0f, 0.0f });
}

void IIRFilter::release()
{
    channelStates.clear();
    // Asks for the storage to be given back, not just emptied.
    channelStates.shrink_to_fit();
}

void IIRFilter::process (float* data, int numSamples, int channel)
{
    if (auto* state = stateFor (channel); state != nullptr && numSamples >= 1)
        Biquad::processBlock (*state, data, numSamples);
}
} // namespace TQR
