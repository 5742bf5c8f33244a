// The whole block chain at every sample rate a host may run it at, with the lowest, a middle and
// the highest oversampling factor and awkward block sizes: a plain sine must come out finite and
// near its level. The equalisers'
// corners lie near the top of the audio band, at or above the Nyquist frequency of the lower
// model rates, where a design that ignores the rate turns unstable: the output then sat at the
// clip level (blocks of a multiple of four samples) or was not a number (other sizes).

#include "ProcessorTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

using namespace ProcessorTestSupport;

namespace
{
constexpr double sineFrequency = 1000.0;
constexpr float sineAmplitude = 0.1f; // -20 dBFS
constexpr double secondsPerCase = 0.1;

constexpr double rates[] = { 8000.0, 11025.0, 16000.0, 22050.0, 24000.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
constexpr int factors[] = { 1, 2, 16 };
constexpr int blockSizes[] = { 1, 17, 511, 512 };

struct RateCase
{
    double rate;
    int factor;
    int blockSize;
    bool limiterOn;
};

void PrintTo (const RateCase& c, std::ostream* os)
{
    *os << c.rate << " Hz x " << c.factor << ", blocks of " << c.blockSize << (c.limiterOn ? ", limiter on" : "");
}

struct Measured
{
    bool allFinite = true;
    float peak = 0.0f; // of the whole run
    double rms = 0.0; // of the second half, where the detectors have settled
};

// A fresh instance (stereo, the factory's settings, or those with the fast limiter) fed the sine
// for a tenth of a second, in blocks of the case's size.
Measured run (const RateCase& c)
{
    auto processor = makePrepared (vst3, 2, false, c.rate, c.blockSize);
    processor->setOversamplingFactor (c.factor);

    if (c.limiterOn)
        processor->setParameter (ParameterIndex::limit, 1.0f);

    const auto numBlocks = (int) std::ceil (secondsPerCase * c.rate / c.blockSize);
    const auto total = numBlocks * c.blockSize;
    Measured measured;
    double sumOfSquares = 0.0;
    int counted = 0;

    for (int b = 0; b < numBlocks; ++b)
    {
        const auto start = b * c.blockSize;
        const auto output = process (*processor, sineBlock (2, c.blockSize, sineFrequency, c.rate, sineAmplitude, start));

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < c.blockSize; ++i)
            {
                const auto sample = output.getSample (ch, i);
                measured.allFinite = measured.allFinite && std::isfinite (sample);
                measured.peak = std::max (measured.peak, std::abs (sample));

                if (start + i >= total / 2)
                {
                    sumOfSquares += (double) sample * (double) sample;
                    ++counted;
                }
            }
        }
    }

    measured.rms = std::sqrt (sumOfSquares / counted);
    return measured;
}

// What the chain makes of the sine where its filters were always sound.
double referenceRms()
{
    static const auto rms = run ({ 48000.0, 1, 512, false }).rms;
    return rms;
}

std::vector<RateCase> everyRateFactorAndBlockSize()
{
    std::vector<RateCase> cases;

    for (const auto rate : rates)
        for (const auto factor : factors)
            for (const auto blockSize : blockSizes)
                cases.push_back ({ rate, factor, blockSize, false });

    return cases;
}

// The limiter's side chain has an equaliser of its own.
std::vector<RateCase> everyRateAndFactorWithTheLimiter()
{
    std::vector<RateCase> cases;

    for (const auto rate : rates)
        for (const auto factor : factors)
            cases.push_back ({ rate, factor, 512, true });

    return cases;
}

class LowRateSine : public testing::TestWithParam<RateCase>
{
};

std::string caseName (const testing::TestParamInfo<RateCase>& info)
{
    return std::to_string ((int) info.param.rate) + "Hz_x" + std::to_string (info.param.factor) + "_blocks" + std::to_string (info.param.blockSize);
}
} // namespace

// Slowest cases (192 kHz at 16 times, blocks of 1): about 0.05 s each in a release build.
TEST_P (LowRateSine, ComesOutFiniteNearItsLevelNotAtTheClipLevel)
{
    const auto& c = GetParam();
    const auto measured = run (c);
    const auto clipLevel = CircuitModelSet::clipLevel / (float) OrvaneK77RData::defaultCalibrationGain;

    ASSERT_TRUE (measured.allFinite);
    EXPECT_LT (measured.peak, 0.25f * clipLevel);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (measured.rms / referenceRms()), 0.0, 0.25)
        << "rms " << measured.rms << " against " << referenceRms() << " at 48 kHz";
}

INSTANTIATE_TEST_SUITE_P (EveryRateFactorAndBlockSize, LowRateSine, testing::ValuesIn (everyRateFactorAndBlockSize()), caseName);
INSTANTIATE_TEST_SUITE_P (WithTheLimiter, LowRateSine, testing::ValuesIn (everyRateAndFactorWithTheLimiter()), caseName);

// The other half of the fault above: the output clip let a sample that is not a number through
// at the end of a block whose length is not a multiple of four, but turned it into the clip
// level elsewhere, so that the host got NaN or a full-scale tone depending on the block size.
// The models never give one for a guarded input any more; should one ever come, it leaves as
// silence, at every block size and factor.
TEST (BlockChain, OutputThatIsNotANumberLeavesAsSilenceAtEveryBlockSize)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    for (const auto factor : { 1, 2 })
    {
        for (const auto blockSize : blockSizes)
        {
            CircuitModelSet models;
            models.prepare (48000.0, 2, 2, factor, 512, OrvaneK77RData {});

            for (int b = 0; b < 3; ++b)
            {
                juce::AudioBuffer<float> buffer (2, blockSize);

                for (int ch = 0; ch < 2; ++ch)
                    juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), nan, blockSize);

                auto* const* channels = buffer.getArrayOfWritePointers();

                if (factor == 1)
                    models.processHostRate (channels, 2, blockSize, 0);
                else
                    models.processOversampled (channels, 2, 2, blockSize, 0);

                // (The transformer makes a trace of its own of silence.)
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        ASSERT_LT (std::abs (buffer.getSample (ch, i)), 1.0e-9f) << "factor " << factor << ", blocks of " << blockSize << ", block " << b << ", sample " << i;
            }
        }
    }
}

//==============================================================================
namespace
{
struct DrumRender
{
    double outputRmsDb = 0.0; // of the second half
    double largestReductionDb = 0.0; // of the Control meter, over the whole run
    bool allFinite = true;
};

// A stereo drum-like loop at a rate: a kick falling from 110 to 50 Hz every half second, a
// 55 Hz bass, a noise snare on the off-beats, peaking near -4 dBFS; rendered by a fresh
// instance with the factory's settings (3:1, Fast, -4 dBu) and the side-chain high-pass at
// 20.1 Hz, through the host's 512-sample blocks.
DrumRender renderDrums (double rate, int factor, double seconds)
{
    auto processor = makePrepared (vst3, 2, false, rate, 512);
    processor->setOversamplingFactor (factor);
    processor->setParameter (ParameterIndex::hpf, processor->getParameters()[ParameterIndex::hpf]->getValueForText ("20.1 Hz"));

    const auto numBlocks = (int) (seconds * rate / 512.0);
    juce::Random random (5);
    DrumRender result;
    double sumOfSquares = 0.0;
    long counted = 0;
    double smallestRatio = 1.0;

    for (int b = 0; b < numBlocks; ++b)
    {
        juce::AudioBuffer<float> buffer (2, 512);

        for (int i = 0; i < 512; ++i)
        {
            const auto n = (double) (b * 512 + i);
            const auto t = n / rate;
            const auto inBeat = std::fmod (t, 0.5);
            const auto kick = std::exp (-inBeat * 12.0) * std::sin (juce::MathConstants<double>::twoPi * (50.0 * inBeat + (60.0 / 30.0) * (1.0 - std::exp (-inBeat * 30.0))));
            const auto snare = std::fmod (t, 1.0) >= 0.5 ? std::exp (-inBeat * 25.0) * (random.nextDouble() * 2.0 - 1.0) : 0.0;
            const auto bass = std::sin (juce::MathConstants<double>::twoPi * 55.0 * t);
            const auto sample = (float) (0.3 * kick + 0.2 * snare + 0.12 * bass);
            buffer.setSample (0, i, sample);
            buffer.setSample (1, i, sample);
        }

        const auto output = process (*processor, std::move (buffer));
        smallestRatio = std::min (smallestRatio, processor->getGainReductionRatio());

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < 512; ++i)
            {
                const auto sample = (double) output.getSample (ch, i);
                result.allFinite = result.allFinite && std::isfinite (sample);

                if (b >= numBlocks / 2)
                {
                    sumOfSquares += sample * sample;
                    ++counted;
                }
            }
        }
    }

    result.outputRmsDb = juce::Decibels::gainToDecibels (std::sqrt (sumOfSquares / (double) counted), -200.0);
    result.largestReductionDb = -juce::Decibels::gainToDecibels (smallestRatio, -200.0);
    return result;
}
} // namespace

// At 96 kHz x 16 with the side-chain high-pass at 20.1 Hz the high-pass ran away: the detector
// saw infinity, the gain element shut (some 50 dB of gain reduction) and the output fell by
// 20 dB. Every rate now compresses the drums as 96 kHz without oversampling does.
TEST (SideChainHighPass, DrumsAt96kHzTimes16ComeOutAsAtFactor1)
{
    const auto atFactor1 = renderDrums (96000.0, 1, 2.0);
    const auto atFactor16 = renderDrums (96000.0, 16, 2.0);

    ASSERT_TRUE (atFactor1.allFinite && atFactor16.allFinite);
    ASSERT_GT (atFactor1.largestReductionDb, 2.0) << "the drums are compressed";
    EXPECT_NEAR (atFactor16.outputRmsDb, atFactor1.outputRmsDb, 1.5);
    EXPECT_NEAR (atFactor16.largestReductionDb, atFactor1.largestReductionDb, 1.5);
}
