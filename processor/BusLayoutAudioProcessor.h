#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/**
    The processor base with a per-bus channel layout: a channel count per input bus and per output
    bus, an active flag per input bus and a speaker-arrangement text per bus.

    Input bus 0 is the main input, input bus 1 the external side chain, output bus 0 the only
    output. The channels of a block are ordered bus by bus: the main channels (also the outputs,
    processed in place), then those of the active side-chain bus.

    The framework keeps its own bus objects; this base mirrors them into the per-bus layout
    whenever the framework changes the layout (processorLayoutsChanged) and whenever the processor
    is prepared (syncBusLayout). The side-chain bus is counted with the main input's width (with
    its own when it is narrower), and its enabled state is its active flag. An adapter that states
    the layout itself turns the mirroring off.

    The counts and flags are read on the audio thread while a host thread may change them: they
    live in fixed-capacity arrays of atomics that are never reallocated. Buses beyond
    maxBusesPerDirection are not recorded.
*/
class BusLayoutAudioProcessor : public juce::AudioProcessor
{
public:
    /** Capacity of each per-bus array. */
    static constexpr int maxBusesPerDirection = 8;

    /** Creates the base with the framework's buses; the per-bus layout starts empty. */
    explicit BusLayoutAudioProcessor (const BusesProperties& buses);

    /** Replaces the layout: the channel counts of each input and output bus, the sample rate and
        the block size. Flags and texts of buses that still exist are kept, new buses get an
        inactive flag and an empty text. When the inputs or outputs changed, calls
        inputOutputLayoutChanged() and then numChannelsChanged(). */
    void setPlayConfigDetails (const juce::Array<int>& inputChannelsPerBus,
                               const juce::Array<int>& outputChannelsPerBus,
                               double sampleRate,
                               int blockSize);

    /** Channel count of an input bus; 0 for a bus that does not exist. */
    int getBusInputChannels (int busIndex) const noexcept;

    /** Channel count of an output bus; 0 for a bus that does not exist. */
    int getBusOutputChannels (int busIndex) const noexcept;

    /** Sum of the channel counts of all input buses, active or not. */
    int getTotalInputChannels() const noexcept;

    /** Sum of the channel counts of all output buses. */
    int getTotalOutputChannels() const noexcept;

    /** Sum of the channel counts of the input buses whose active flag is set. */
    int getActiveInputChannels() const noexcept;

    /** The active flag of an input bus; false for a bus that does not exist. */
    bool isInputBusActive (int busIndex) const noexcept;

    /** Sets the active flag of an input bus; an index at or past the end appends one flag, a
        negative index is ignored. */
    void setInputBusActive (int busIndex, bool active) noexcept;

    /** Whether the framework's buses are mirrored into the per-bus layout (the default). An
        adapter that states every bus itself through setPlayConfigDetails, a side chain of its own
        width included, turns this off: preparation then keeps the stated layout and only stores
        the rate and block size. */
    void setMirrorsFrameworkBuses (bool shouldMirror) noexcept { mirrorsFrameworkBuses.store (shouldMirror); }

    /** Number of input buses in the layout. */
    int getNumInputBusesInLayout() const noexcept { return inputs.numBuses.load(); }

    /** Number of output buses in the layout. */
    int getNumOutputBusesInLayout() const noexcept { return outputs.numBuses.load(); }

    /** The speaker-arrangement text of an input bus (empty for a bus that does not exist). */
    juce::String getInputSpeakerArrangement (int busIndex) const;

    /** The speaker-arrangement text of an output bus (empty for a bus that does not exist). */
    juce::String getOutputSpeakerArrangement (int busIndex) const;

    /** Sets the speaker-arrangement text of an existing input bus. */
    void setInputSpeakerArrangement (int busIndex, const juce::String& arrangement);

    /** Sets the speaker-arrangement text of an existing output bus. */
    void setOutputSpeakerArrangement (int busIndex, const juce::String& arrangement);

    /** Name of a channel within an input bus. */
    virtual juce::String getInputChannelName (int channelIndex, int busIndex) const = 0;

    /** Name of a channel within an output bus. */
    virtual juce::String getOutputChannelName (int channelIndex, int busIndex) const = 0;

    /** Whether an input channel of a bus is part of a stereo pair. */
    virtual bool isInputChannelStereoPair (int channelIndex, int busIndex) const = 0;

    /** Whether an output channel of a bus is part of a stereo pair. */
    virtual bool isOutputChannelStereoPair (int channelIndex, int busIndex) const = 0;

    using juce::AudioProcessor::getInputChannelName;
    using juce::AudioProcessor::getOutputChannelName;
    using juce::AudioProcessor::isInputChannelStereoPair;
    using juce::AudioProcessor::isOutputChannelStereoPair;

protected:
    /** Called first when setPlayConfigDetails changes the layout. */
    virtual void inputOutputLayoutChanged() {}

    /** Mirrors the framework's buses into the per-bus layout, with a rate and a block size (only
        the rate and block size while mirroring is off). */
    void syncBusLayout (double sampleRate, int blockSize);

    /** The framework changed its bus layout: mirror it. */
    void processorLayoutsChanged() override;

private:
    // The buses of one direction: their channel counts (read on the audio thread) and their
    // speaker-arrangement texts (only touched by host and message threads, under arrangementLock).
    struct Direction
    {
        std::atomic<int> numBuses { 0 };
        std::array<std::atomic<int>, maxBusesPerDirection> channelsPerBus {};
        std::array<juce::String, maxBusesPerDirection> arrangements;

        bool differsFrom (const juce::Array<int>& counts, int numCounts) const noexcept;
        void store (const juce::Array<int>& counts, int numCounts) noexcept;
        int channelsOf (int busIndex) const noexcept;
        int totalChannels() const noexcept;
    };

    // Stores a direction's new counts (up to maxBusesPerDirection buses) when they differ from
    // its current ones, clearing the texts of buses that appeared or went; returns whether they
    // differed.
    bool replaceCounts (Direction& direction, const juce::Array<int>& counts);

    juce::String getArrangement (const Direction& direction, int busIndex) const;
    void setArrangement (Direction& direction, int busIndex, const juce::String& arrangement);

    Direction inputs, outputs;

    // The flags have their own count: a host may set bus 0's flag before any layout exists.
    std::atomic<int> numInputBusFlags { 0 };
    std::array<std::atomic<bool>, maxBusesPerDirection> inputBusActive {};

    std::atomic<bool> mirrorsFrameworkBuses { true };

    juce::CriticalSection arrangementLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BusLayoutAudioProcessor)
};
