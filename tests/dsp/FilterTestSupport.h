#pragma once

// Signals and measurement helpers shared by the tests of the filters and the other effects:
// seeded noise, impulse responses, their spectrum at chosen frequencies, sine gains, and the
// analytic response of each design from its own coefficients.

#include "Effect.h"
#include "IIRFilter.h"
#include "SVFilter.h"

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace FilterTestSupport
{
constexpr double pi = 3.141592653589793238;

using Complex = std::complex<double>;

/** Seeded uniform white noise in -amplitude ... +amplitude. */
inline std::vector<float> uniformNoise (size_t numSamples, float amplitude, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-amplitude, amplitude);
    std::vector<float> x (numSamples);

    for (auto& sample : x)
        sample = distribution (generator);

    return x;
}

/** The first numSamples samples of an effect's response to a unit impulse on a channel. */
inline std::vector<float> impulseResponse (TQR::Effect& effect, int numSamples, int channel = 0)
{
    std::vector<float> h ((size_t) numSamples, 0.0f);
    h[0] = 1.0f;
    effect.process (h.data(), numSamples, channel);
    return h;
}

/** The discrete-time Fourier transform of a finite sequence at omega (radians per sample). */
inline Complex spectrumAt (const std::vector<float>& h, double omega)
{
    // A rotating phasor, renormalised now and then so that its length stays 1.
    const Complex step = std::polar (1.0, -omega);
    Complex phasor = 1.0;
    Complex sum = 0.0;

    for (size_t n = 0; n < h.size(); ++n)
    {
        sum += (double) h[n] * phasor;
        phasor *= step;

        if ((n & 1023) == 1023)
            phasor = std::polar (1.0, -omega * (double) (n + 1));
    }

    return sum;
}

/** The response of a normalised biquad section at omega. */
inline Complex biquadResponse (const TQR::IIRFilter::Coefficients& c, double omega)
{
    const auto z1 = std::polar (1.0, -omega);
    const auto z2 = z1 * z1;
    return ((double) c.b0 + (double) c.b1 * z1 + (double) c.b2 * z2)
           / (1.0 + (double) c.a1 * z1 + (double) c.a2 * z2);
}

/** The response of a trapezoidal state-variable filter at omega: its analogue prototype
    (m0 (s^2 + k s + 1) + m1 s + m2) / (s^2 + k s + 1) with the integrators mapped by the
    bilinear transform, s = j tan (omega / 2) / g. */
inline Complex stateVariableResponse (const TQR::SVFilterState& s, double omega)
{
    if (s.type == TQR::SVNone)
        return 0.0;

    const Complex sj (0.0, std::tan (0.5 * omega) / s.g);
    const auto denominator = sj * sj + s.k * sj + 1.0;
    return (s.m0 * denominator + s.m1 * sj + s.m2) / denominator;
}

/** The analytic response of any design (0 ... 16) from the coefficients its stage uses. */
inline Complex designResponse (int type, double frequency, double q, double gain, double sampleRate, double omega)
{
    if (type >= TQR::SVLowPass)
        return stateVariableResponse (TQR::SVFilterBase::design (type, frequency, q, gain, sampleRate), omega);

    return biquadResponse (TQR::IIRFilter::design (type, frequency, q, gain, sampleRate), omega);
}

inline double toDecibels (double magnitude) { return 20.0 * std::log10 (magnitude); }

/** Gain of an effect for a sine at a frequency, fitted over whole blocks after it settled. */
inline double sineGain (TQR::Effect& effect, double frequency, double sampleRate, double settleSeconds = 0.5, double measureSeconds = 0.5)
{
    const auto settle = (int) (settleSeconds * sampleRate);
    const auto measure = (int) (measureSeconds * sampleRate);
    const auto omega = 2.0 * pi * frequency / sampleRate;

    std::vector<float> x ((size_t) (settle + measure));

    for (size_t n = 0; n < x.size(); ++n)
        x[n] = (float) std::sin (omega * (double) n);

    auto y = x;

    for (size_t start = 0; start < y.size(); start += 512)
        effect.process (y.data() + start, (int) std::min<size_t> (512, y.size() - start), 0);

    // Least-squares fit of a cos + b sin over the measured part.
    double cc = 0, ss = 0, cs = 0, yc = 0, ys = 0;

    for (size_t n = (size_t) settle; n < y.size(); ++n)
    {
        const auto c = std::cos (omega * (double) n);
        const auto s = std::sin (omega * (double) n);
        cc += c * c;
        ss += s * s;
        cs += c * s;
        yc += (double) y[n] * c;
        ys += (double) y[n] * s;
    }

    const auto det = cc * ss - cs * cs;
    const auto a = (yc * ss - ys * cs) / det;
    const auto b = (ys * cc - yc * cs) / det;
    return std::hypot (a, b);
}
} // namespace FilterTestSupport
