#pragma once

// A slow, literal rendering of the circuit model's block processing, kept beside the tests to
// check the optimised TQRK77RCompressor::processSamples against, bit for bit. It works on the
// members of a prepared and updated model (its filters, ramps, capacitors and coefficients) and
// does everything in the most obvious way: fresh rows per call, one operation at a time, every
// coefficient asked of its capacitor on every sample, all six solve passes written out.

#include "TQRK77RCompressor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace CompressorReference
{
inline double bridge (const TQRK77RCompressor& model, double voltage)
{
    return (double) model.bridgeTable.lookup ((float) voltage);
}

// The continuation of a ratio curve at whole table position i, from its last entry up: the last
// entry times (last / previous) raised to the power i - (size - 1), in single precision.
inline float continuation (const RatioTable& curve, std::int32_t i)
{
    const float last = curve.table[curve.size - 1];
    const float perStep = last / curve.table[curve.size - 2];
    return last * std::pow (perStep, (float) (i - (curve.size - 1)));
}

// The ratio look-up exactly as the curve is defined, without any bound: p = (y - minInput) scale,
// i = p truncated (a p too large for an int, or not a number, counting as below 1); entry 0 for
// i below 1, the continuation from the last entry on, linear interpolation between.
inline float ratioUnbounded (const RatioTable& curve, float y)
{
    const float p = (y - curve.minInput) * curve.scale;
    const bool fitsAnInt = p > -2147483648.0f && p < 2147483648.0f; // not a number fails too
    const std::int32_t i = fitsAnInt ? (std::int32_t) p : 0;

    if (i < 1)
        return curve.table[0];

    if (i >= curve.size - 1)
        return continuation (curve, i);

    const float f = p - (float) i;
    return (1.0f - f) * curve.table[i] + f * curve.table[i + 1];
}

// How many look-ups of the ratio curve landed above its range, on the part the model follows and
// on the part it holds (for the tests to know which part of the curve a run has reached).
struct ContinuationCounts
{
    long followed = 0;
    long held = 0;
};

inline ContinuationCounts continuationCounts;

// Whether the reference follows the continuation without any hold (as the curve is defined)
// instead of holding it as the model does.
inline bool followWithoutHold = false;

// Whether the reference holds a falling curve (1.5:1, whose last entry lies below the one before
// it) at its last entry above its range, as the model does; without it, the falling curve follows
// its continuation as defined, down below the rest voltage.
inline bool holdFallingCurve = true;

// The model's departures from the curve as defined. A falling curve holds its last entry from
// there on (see holdFallingCurve). A rising curve holds, from heldPosition on (positions too
// large for an int and infinity included, which the model does not take as silence), the value
// its continuation has at heldPosition; with followWithoutHold the reference leaves that out and
// only counts the look-ups the model would hold.
inline float ratio (const RatioTable& curve, float y)
{
    const float p = (y - curve.minInput) * curve.scale;
    const float last = curve.table[curve.size - 1];

    if (last < curve.table[curve.size - 2])
    {
        if (! (p >= (float) (curve.size - 1)))
            return ratioUnbounded (curve, y);

        if (! holdFallingCurve)
        {
            ++continuationCounts.followed;
            return ratioUnbounded (curve, y);
        }

        ++continuationCounts.held;
        return last;
    }

    if (p >= (float) curve.heldPosition)
    {
        ++continuationCounts.held;
        return followWithoutHold ? ratioUnbounded (curve, y) : continuation (curve, curve.heldPosition);
    }

    if (p >= (float) (curve.size - 1))
        ++continuationCounts.followed;

    return ratioUnbounded (curve, y);
}

// dest = (sum of the sources, added one after another) * scale, sample by sample.
inline void sumAndScale (std::vector<float>& dest, const std::vector<const float*>& sources, float scale, int n)
{
    std::fill (dest.begin(), dest.end(), 0.0f);

    for (const auto* source : sources)
        for (int i = 0; i < n; ++i)
            dest[(size_t) i] = dest[(size_t) i] + source[i];

    for (int i = 0; i < n; ++i)
        dest[(size_t) i] = dest[(size_t) i] * scale;
}

inline void processSamples (TQRK77RCompressor& m, float** channels, int n, int e)
{
    const int numMain = m.numChannels;
    std::vector<std::vector<float>> rows ((size_t) numMain + 4, std::vector<float> ((size_t) std::max (n, 0)));
    auto& A = rows[(size_t) numMain];
    auto& B = rows[(size_t) numMain + 1];
    auto& F = rows[(size_t) numMain + 2];
    auto& M = rows[(size_t) numMain + 3];

    // Block preparation.
    m.driveRamp.run (F.data(), n);
    m.mixRamp.run (M.data(), n);

    // The side chains: the external channels times calibrationGain / count, or the mean of the
    // main channels (the limiter's after the colour equaliser).
    std::vector<const float*> external, mainInputs, mainEqualised;

    for (int j = 0; j < e; ++j)
        external.push_back (channels[numMain + j]);

    for (int c = 0; c < numMain; ++c)
    {
        mainInputs.push_back (channels[c]);
        mainEqualised.push_back (rows[(size_t) c].data());
    }

    if (e >= 1)
        sumAndScale (A, external, (float) (m.calibrationGain / (double) e), n);
    else
        sumAndScale (A, mainInputs, (float) (1.0 / (double) numMain), n);

    for (int c = 0; c < numMain; ++c)
    {
        std::copy (channels[c], channels[c] + n, rows[(size_t) c].begin());
        m.colourEQ.process (rows[(size_t) c].data(), n, c);
    }

    if (e >= 1)
    {
        sumAndScale (B, external, (float) (m.calibrationGain / (double) e), n);
        m.colourEQ.process (B.data(), n, numMain);
    }
    else
    {
        sumAndScale (B, mainEqualised, (float) (1.0 / (double) numMain), n);
    }

    if (m.lastHpfFrequency >= 20.01)
    {
        m.compressorHPF.processSamples (A.data(), n);
        m.limiterHPF.processSamples (B.data(), n);
    }

    m.limiterSideChainEQ.process (B.data(), n, 0);

    for (int i = 0; i < n; ++i)
        B[(size_t) i] = std::abs (B[(size_t) i]);

    // The per-sample loop.
    const double V0 = m.restVoltage;

    for (int i = 0; i < n; ++i)
    {
        const double a = (double) A[(size_t) i];
        const double b = (double) B[(size_t) i];
        const double drive = (double) F[(size_t) i];
        const double mix = (double) M[(size_t) i];

        const double s1 = m.compressorCap.state;
        const double s2 = m.compressorAutoCap.state;
        const double s3 = m.limiterCap.state;
        const double s4 = m.limiterAutoCap.state;
        const double s5 = m.limiterPreCap.state;

        double s1p = s1, s3p = s3, s5p = s5;
        double g = 0.0;

        if (! m.compressorOn && ! m.limiterOn)
        {
            g = bridge (m, std::max (s1, s3));
        }
        else
        {
            double p = m.lastGain;

            for (int pass = 1; pass <= 6; ++pass)
            {
                if (m.limiterOn)
                {
                    const double v = std::min (20.5, ((drive * (b * p)) * m.limitLevelGain - 3.7) * 200.0);
                    s5p = s5 + (v - s5) * m.preChargeCoef;
                    const double w = std::max (0.0, s5p - 0.6);

                    if (w > s3)
                        s3p = s3 + (w - s3) * m.limAttackCoef;
                    else
                        s3p = s3;
                }
                else
                {
                    s5p = s5;
                    s3p = s3;
                }

                if (m.compressorOn)
                {
                    const float y = (float) ((a * p) * m.thresholdGain);
                    const double t = (double) ratio (m.ratioTable, y);

                    if (t > s1)
                        s1p = s1 + (t - s1) * m.compAttackCoef;
                    else
                        s1p = s1;
                }
                else
                {
                    s1p = s1;
                }

                g = bridge (m, std::max (s1p, s3p));

                if (pass == 6)
                    break;

                if (! (std::abs (g - p) >= 1.0e-8)) // below 1e-8, or not a number
                    break;

                p = g;
            }
        }

        m.lastGain = g;

        double s3pp, s4p;

        if (m.limAutoRelease)
        {
            s3pp = s3p + (s4 + V0 - s3) * m.limReleaseCoef;
            const double k4 = m.limiterAutoCap.coefficientFor (m.limReleaseResistor);
            s4p = s4 + ((s3 - V0) - s4) * k4 - s4 * m.leakCoef;
        }
        else
        {
            s3pp = s3p + (V0 - s3) * m.limReleaseCoef;
            s4p = s4 - s4 * m.leakCoef;
        }

        double s1pp, s2p;

        if (m.compAutoRelease)
        {
            s1pp = s1p + (s2 + V0 - s1) * m.compReleaseCoef;
            const double k2 = m.compressorAutoCap.coefficientFor (m.compReleaseResistor);
            s2p = s2 + ((s1 - V0) - s2) * k2 - s2 * m.leakCoef;
        }
        else
        {
            s1pp = s1p + (V0 - s1) * m.compReleaseCoef;
            s2p = s2 - s2 * m.leakCoef;
        }

        m.limiterCap.state = s3pp;
        m.limiterAutoCap.state = s4p;
        m.compressorCap.state = s1pp;
        m.compressorAutoCap.state = s2p;
        m.limiterPreCap.state = s5p - s5 * m.limiterPreCap.coefficient;

        for (int c = 0; c < numMain; ++c)
        {
            auto& meter = m.channelMeters[(size_t) c];
            meter.value = meter.inCoef * g + meter.keepCoef * meter.value;

            const double x = (double) rows[(size_t) c][(size_t) i];
            const double out = (1.0 - mix) * x + ((drive * (g * x)) * m.makeUpGain) * mix;
            channels[c][i] = (float) out;
        }
    }
}
} // namespace CompressorReference
