#pragma once

#include <cstddef>
#include <vector>

namespace TQR
{
/**
    One channel of the oversampler: a polyphase interpolator and a polyphase decimator built
    from one linear-phase low-pass FIR design.

    The design is a Hamming-windowed sinc of N = 52 x factor taps with its cut-off at
    6 / (13 x factor) cycles per oversampled sample (0.4615 x the host rate), computed in
    double precision, normalised to a tap sum of 1 and rounded to float.

    - interpolate(): each host sample x[m] is multiplied by the factor F and placed at
      position 1 of its group of F oversampled samples (zeros elsewhere), and the result is
      filtered with the N taps. Computed polyphase: output mF + j is one 52-tap dot product
      of phase j's taps with the latest host samples, so no multiplication by a stuffed zero
      is ever made.
    - decimate(): the oversampled signal is filtered with the N taps and every F-th output is
      kept, starting with the first; only the kept outputs are computed.

    The sums run in fixed partial sums, so that their rounding does not depend on the vector
    width that computes them (the SSE2 and AVX2 builds of the loops agree bit for bit): each
    interpolator output in four interleaved lanes, added as (l0 + l2) + (l1 + l3); each
    decimator output in sixteen, where a last group of fewer than sixteen taps adds in four-lane
    steps into lanes 0 to 3, folded 8 into 0, 4 into 0, then (l0 + l2) + (l1 + l3).

    Each filter delays by (N - 1) / 2 oversampled samples and the stuffing position adds one,
    so up and back down delays by exactly N oversampled samples = 52 host samples at every
    factor, with unity gain at DC.

    Both filters keep their memory from block to block in a linear history buffer, so that
    every dot product reads one contiguous run of samples: the interpolator's is followed by
    the next stretch of its (scaled) input, blocks of any length being worked through in
    stretches of at most maxChunkSamples host samples; the decimator's by the first inputs of
    the block, as far as its first outputs reach back into the memory, the later outputs
    reading the block itself. All memory is allocated once, in the constructor; processing never
    allocates, locks or makes a system call.
*/
class MultiRateFIRIPPResamplerChannel
{
public:
    /** Host samples of delay through interpolate() followed by decimate(), at every factor. */
    static constexpr int latencySamples = 52;

    /** Taps per polyphase branch of the interpolator; numTaps = tapsPerPhase x factor. */
    static constexpr int tapsPerPhase = 52;

    /** Builds both filters for an oversampling factor of 2 or more (a smaller factor is taken
        as 2), memory zeroed. Allocates. */
    explicit MultiRateFIRIPPResamplerChannel (int factor);

    /** Up-samples numSamples host samples from source into numSamples x factor samples at
        destination, carrying the filter memory into the next call. The rows must not
        overlap; source is not changed. */
    void interpolate (const float* source, float* destination, int numSamples) noexcept;

    /** Down-samples numSamples x factor oversampled samples from source into numSamples host
        samples at destination, carrying the filter memory into the next call. The rows must
        not overlap. */
    void decimate (const float* source, float* destination, int numSamples) noexcept;

    /** The oversampling factor the filters were built for. */
    int getFactor() const noexcept { return factor; }

    /** The length of the low-pass design, 52 x factor. */
    int getNumTaps() const noexcept { return numTaps; }

    /** The low-pass design as the filters use it (float, numTaps values). */
    const std::vector<float>& getTaps() const noexcept { return taps; }

    /** The cut-off of the design for a factor, in cycles per oversampled sample:
        0.5 (1 - 4F/N) / F with N = 52F, that is 6 / (13F). */
    static double cutoffForFactor (int factor) noexcept;

    /** A Hamming-windowed sinc low-pass of numTaps taps with its cut-off at cutoff cycles per
        sample, scaled so that its taps sum to 1. Exactly symmetric. */
    static std::vector<double> designLowPass (int numTaps, double cutoff);

private:
    // Longest stretch of host samples one pass through the interpolator's history handles.
    static constexpr int maxChunkSamples = 256;

    void interpolateChunk (const float* source, float* destination, int numSamples) noexcept;

    int factor;
    int numTaps;

    std::vector<float> taps;

    // Interpolator: phase j's taps reversed, phase after phase (tapsPerPhase each), so that
    // phase j of host sample m is the dot product with the tapsPerPhase host samples ending
    // at m (at m - 1 for phase 0).
    std::vector<float> upPhaseTaps;

    // The same taps grouped for computing the phases two by two (see the constructor).
    std::vector<float> upPairTaps;

    // The last tapsPerPhase host samples times the factor, then room for one stretch.
    std::vector<float> upHistory;

    // Decimator: the taps reversed (equal to the taps, which are symmetric, but kept in the
    // order the dot product needs).
    std::vector<float> downTaps;

    // The last numTaps - 1 oversampled samples, then room for as many inputs.
    std::vector<float> downHistory;
};

//==============================================================================
/**
    Runs the circuit model at a multiple of the host rate: one resampler channel per input
    channel, all built for the same factor.

    With a factor below 2 it holds no channels; the caller then copies blocks instead of
    resampling them.
*/
template <typename ResamplerChannel>
class OverSampler
{
public:
    /** Stores the factor and rebuilds every channel at zero memory: numChannels channels
        when the factor is 2 or more and numChannels is 1 or more, none otherwise. Allocates;
        must not overlap processing. */
    void prepare (int numChannels, int newFactor)
    {
        factor = newFactor;

        channels.clear();

        if (newFactor < 2 || numChannels < 1)
            return;

        channels.reserve ((std::size_t) numChannels);

        for (int i = 0; i < numChannels; ++i)
            channels.emplace_back (newFactor);
    }

    /** The factor of the last prepare(), 1 before the first. */
    int getFactor() const noexcept { return factor; }

    /** The number of channels built by the last prepare(). */
    int getNumChannels() const noexcept { return (int) channels.size(); }

    /** Channel by index, below getNumChannels(). */
    ResamplerChannel& getChannel (int index) noexcept { return channels[(std::size_t) index]; }

    /** Channel by index, below getNumChannels(). */
    const ResamplerChannel& getChannel (int index) const noexcept { return channels[(std::size_t) index]; }

private:
    int factor = 1;
    std::vector<ResamplerChannel> channels;
};
} // namespace TQR
