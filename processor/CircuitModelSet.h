#pragma once

#include "CircuitModels.h"
#include "OrvaneK77RData.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>

/**
    Everything the block chain needs for one oversampling factor: the oversampler, the
    compressor/limiter model, the transformer model and the buffer of up-sampled rows, prepared
    for a host rate, a channel layout and a longest block.

    A set is prepared off the audio thread; the audio thread only runs it. All model calls of the
    block chain go through here, so the chain does not depend on how the models store their
    channels.
*/
class CircuitModelSet
{
public:
    /** The most main channels a set carries gain meters for across a factor change. */
    static constexpr int maxMainChannels = 8;

    /** The state of the compressor that survives a change of oversampling factor: the channel
        meters' values and the targets of the drive and mix ramps. */
    struct CarriedState
    {
        std::array<double, maxMainChannels> meterValues {}; ///< channel meter values
        int numMeters = 0; ///< valid entries of meterValues
        double driveTarget = 0.0; ///< target of the drive ramp
        double mixTarget = 0.0; ///< target of the mix ramp
    };

    /** Prepares the models for a host rate, the main and total input channel counts, a factor
        and a longest block, hands them the active setting and snaps the compressor's ramps:
        the models start at that setting without a ramp. Allocates. */
    void prepare (double hostRate, int mainChannels, int totalInputChannels, int factor, int maxBlock, const OrvaneK77RData& active);

    /** Re-prepares the oversampler and both models for a new factor in place (the compressor's
        gain meters keep their values and its ramps snap to their targets), then hands the models
        the active setting. Allocates; used where the chain re-prepares inside a block. */
    void reprepareForFactor (int factor, const OrvaneK77RData& active);

    /** Reads the state that a change of oversampling factor carries over. */
    CarriedState carriedState() const noexcept;

    /** Takes over the state of the set this one replaces, then hands the models the active
        setting. No allocation. */
    void takeOver (const CarriedState& carried, const OrvaneK77RData& active) noexcept;

    /** Grows the up-sampled rows for a longer block (allocates; only for blocks longer than any
        prepared for). */
    void ensureBlockCapacity (int numSamples);

    /** The oversampling factor the set was prepared for. */
    int getFactor() const noexcept { return factor; }

    /** The main channel count the set was prepared for. */
    int getMainChannels() const noexcept { return mainChannels; }

    /** The total input channel count the set was prepared for. */
    int getTotalInputChannels() const noexcept { return totalInputChannels; }

    /** The host rate the set was prepared for. */
    double getHostRate() const noexcept { return hostRate; }

    /** Whether the set has been prepared. */
    bool isPrepared() const noexcept { return prepared; }

    /** The gain-reduction meter value: the mean of the compressor's channel meters divided by its
        rest gain (1 = no gain reduction), 0 without channels. */
    double controlMeterValue() const noexcept;

    /** Runs the models over a block at the host rate (factor 1): the compressor over the main
        channels with the side-chain channels after them, then the transformer and the clip on
        each main channel. */
    void processHostRate (float* const* channels, int mainChannels, int numSamples, int sideChainChannels) noexcept;

    /** Runs the models oversampled: up-samples every active input channel, runs the compressor
        with the side-chain rows, the transformer and the clip on each main row, then decimates
        the main rows back into the host channels. */
    void processOversampled (float* const* channels, int mainChannels, int activeInputChannels, int numSamples, int sideChainChannels) noexcept;

    /** Lets the compressor's detectors recover and its meters follow for a block of numSamples
        host samples (numSamples x factor model samples), without touching audio. */
    void processBypassed (int numSamples) noexcept;

    /** Releases the compressor's limiter side-chain equaliser (a preparation must follow). */
    void releaseLimiterSideChainEQ() noexcept;

    /** Clip level of the circuit's output, in the model's units. (An output sample that is not
        a number, which the models never give for a guarded input, is clipped to silence.) */
    static constexpr float clipLevel = 24.0f;

    OrvaneOverSampler overSampler; ///< the oversampler
    TQRK77RCompressor compressor; ///< the compressor/limiter circuit model
    OrvaneK77RTransfo transformer; ///< the output-transformer model

private:
    // Prepares the oversampler and both models for the set's rate, layout, factor and block
    // capacity, hands the models the active setting and sizes the up-sampled rows.
    void prepareModels (const OrvaneK77RData& active);
    void sizeRows (int numSamples);

    juce::AudioBuffer<float> oversampledBuffer;
    double hostRate = 0.0;
    int mainChannels = 0;
    int totalInputChannels = 0;
    int factor = 1;
    int blockCapacity = 0;
    bool prepared = false;
};

/**
    Hands model sets prepared off the audio thread to the audio thread without a lock: three sets
    rotate between the audio thread (front), a shared middle place and the preparing thread
    (back). Publishing swaps back and middle and marks the middle fresh; the audio thread swaps a
    fresh middle with its front at the start of a block. Neither side ever waits for the other,
    and a set the audio thread gives up is only touched again by a later preparation.

    Publishers must be serialised among themselves (one mutex on the non-audio side).
*/
class CircuitModelExchange
{
public:
    /** Three empty sets; the front one is created at once, the others when first needed. */
    CircuitModelExchange();

    /** The set the audio thread runs. Audio thread, or a thread that knows no block runs. */
    CircuitModelSet& front() noexcept { return *sets[(size_t) frontIndex]; }

    /** The set a publisher prepares next (created on first use). Publisher side only. */
    CircuitModelSet& back();

    /** Publishes the back set: the audio thread takes it up at its next block. */
    void publish() noexcept;

    /** Withdraws a published set that the audio thread has not taken up yet. Call only while no
        block runs (during a preparation). */
    void withdraw() noexcept;

    /** Audio thread: whether a published set waits to be taken up. */
    bool hasPublished() const noexcept { return (middle.load (std::memory_order_acquire) & freshFlag) != 0; }

    /** Audio thread: when a set was published, makes it the front set and returns true. The set
        it replaces may be prepared again by a publisher at once: read what must carry over from
        the front set before calling this. */
    bool takeUpPublished() noexcept;

private:
    static constexpr int freshFlag = 4;

    std::array<std::unique_ptr<CircuitModelSet>, 3> sets;
    int frontIndex = 0;
    int backIndex = 2;
    std::atomic<int> middle { 1 };
};
