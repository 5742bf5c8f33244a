#pragma once

#include <cmath>
#include <random>
#include <vector>

namespace BenchSignals
{
/** The setting every block-call benchmark runs in: 48 kHz, 512-sample blocks over a signal of 64
    blocks (one benchmark iteration a block), the factory program "Drums Crush". */
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int inputBlocks = 64;
constexpr int drumsCrush = 3;

/** Noise with a drum-like envelope (a hit every 12000 samples decaying over 2000), seeded: the
    moderate signal every block-call benchmark runs, so that their counts compare. One vector per
    channel. */
inline std::vector<std::vector<float>> drumLikeNoise (int channels, int samples)
{
    std::vector<std::vector<float>> input ((size_t) channels, std::vector<float> ((size_t) samples));
    std::mt19937 random (77);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);

    for (size_t i = 0; i < (size_t) samples; ++i)
    {
        const auto envelope = 0.1f + 0.6f * std::exp (-(float) (i % 12000) / 2000.0f);

        for (auto& channel : input)
            channel[i] = envelope * uniform (random);
    }

    return input;
}
} // namespace BenchSignals
