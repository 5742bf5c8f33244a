#pragma once

// Temporary stand-ins for the circuit models that are still being built on other branches: they
// have the models' interfaces and pass the audio through unchanged, so that the processor, its
// plug-ins and its tests build today. CircuitModels.h picks each real model as soon as its header
// is in the tree; this file goes away with the last one.

#include "LinearRamp.h"
#include "OrvaneK77RData.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#if ! ORVANE_HAS_COMPRESSOR_MODEL

/** Per-channel gain smoother of the compressor (stand-in). */
struct ChannelGainMeter
{
    double value = 0.0; ///< the smoothed gain
    double inCoef = 0.0; ///< weight of a new gain
    double keepCoef = 1.0; ///< weight of the previous value
};

/** The compressor's filter cascade as the processor sees it (stand-in). */
struct StandInFilterCascade
{
    bool prepared = false; ///< holds per-channel state

    /** Drops the per-channel state. */
    void release() noexcept { prepared = false; }
};

/** The compressor/limiter circuit model (stand-in: unity gain, gain meters at rest). */
class TQRK77RCompressor
{
public:
    juce::OwnedArray<ChannelGainMeter> channelMeters; ///< one per main channel
    StandInFilterCascade limiterSideChainEQ; ///< released by the processor
    LinearRamp driveRamp { 100, 0, 31.622776601683793, 31.622776601683793, 0.0 }; ///< drive gain
    LinearRamp mixRamp { 100, 0, 1.0, 1.0, 0.0 }; ///< share of the processed signal
    double restGain = 0.020649; ///< gain of the element at rest
    double sampleRate = 44100.0; ///< model rate
    int numChannels = 0; ///< main channels

    /** Prepares for a model rate and a main channel count. */
    void prepareToPlay (double rate, int channels)
    {
        sampleRate = rate;
        numChannels = channels;

        if (channels != channelMeters.size())
        {
            channelMeters.clear();

            for (int i = 0; i < channels; ++i)
                channelMeters.add (new ChannelGainMeter { restGain, 0.0, 1.0 });
        }

        for (auto* meter : channelMeters)
        {
            meter->inCoef = 1.0 - std::exp ((1.0 / rate) / -0.4);
            meter->keepCoef = 1.0 - meter->inCoef;
        }

        limiterSideChainEQ.prepared = true;
        driveRamp.snap (rate);
        mixRamp.snap (rate);
    }

    /** Maps a setting onto the circuit. */
    void update (OrvaneK77RData settings) noexcept
    {
        driveRamp.setTarget (settings.compressMode != 0 ? OrvaneK77RData::factorFromDecibels (settings.gainDb + 30.0)
                                                        : 31.622776601683793);
        mixRamp.setTarget (settings.mixAmount);
    }

    /** Runs the model over the main channels in place. */
    void processSamples (float**, int numSamples, int) noexcept { followMeters (numSamples); }

    /** Lets the detectors recover while the host's bypass is on. */
    void processSamplesBypassed (float**, int numSamples) noexcept { followMeters (numSamples); }

private:
    void followMeters (int numSamples) noexcept
    {
        for (auto* meter : channelMeters)
            for (int i = 0; i < numSamples; ++i)
                meter->value = meter->inCoef * restGain + meter->keepCoef * meter->value;
    }
};

#endif

#if ! ORVANE_HAS_TRANSFORMER_MODEL

/** The output-transformer model (stand-in: unity gain). */
class OrvaneK77RTransfo
{
public:
    /** Prepares for a rate, a channel count and a longest block. */
    void prepareToPlay (double, int, int = 0) {}

    /** Runs the model on one channel in place. */
    void processSamples (float*, int, int) noexcept {}
};

#endif

#if ! ORVANE_HAS_OVERSAMPLER

namespace TQR
{
/** One channel of the oversampler (stand-in: sample repetition up, every factor-th sample down). */
class MultiRateFIRIPPResamplerChannel
{
public:
    /** A channel for a factor. */
    explicit MultiRateFIRIPPResamplerChannel (int f) : factor (f) {}

    /** Up-samples n samples into n x factor. */
    void interpolate (const float* source, float* destination, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            std::fill (destination + i * factor, destination + (i + 1) * factor, source[i]);
    }

    /** Down-samples n x factor samples into n. */
    void decimate (const float* source, float* destination, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            destination[i] = source[i * factor];
    }

    int factor; ///< the oversampling factor
};

/** The oversampler (stand-in). */
template <typename Channel>
class OverSampler
{
public:
    /** Rebuilds the channels for a channel count and a factor. */
    void prepare (int numChannels, int newFactor)
    {
        factor = newFactor;
        channels.clear();

        if (newFactor >= 2)
            for (int i = 0; i < numChannels; ++i)
                channels.add (new Channel (newFactor));
    }

    /** Channel i. */
    Channel& getChannel (int index) noexcept { return *channels[index]; }

    int factor = 1; ///< current factor
    juce::OwnedArray<Channel> channels; ///< one per input channel
};
} // namespace TQR

#endif
