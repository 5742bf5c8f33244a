/*
 * Keeps a per-bus channel layout that the audio thread can read while a host thread changes it.
 * Counts and active flags are atomics in fixed arrays, and writers store entries before the bus
 * count that makes them visible. setPlayConfigDetails replaces the counts through replaceCounts
 * for each direction and then notifies subclasses. syncBusLayout builds those count lists from the
 * framework's buses, feeds them in, and then copies each input bus's enabled state into its flag.
 * Speaker-arrangement texts sit beside the counts but are guarded by arrangementLock.
 */
#include "BusLayoutAudioProcessor.h"

BusLayoutAudioProcessor::BusLayoutAudioProcessor (const BusesProperties& buses)
    : juce::AudioProcessor (buses)
{
}

//==============================================================================
bool BusLayoutAudioProcessor::Direction::differsFrom (const juce::Array<int>& counts, int numCounts) const noexcept
{
    if (numCounts != numBuses.load())
        return true;

    for (int i = 0; i < numCounts; ++i)
        if (counts[i] != channelsPerBus[(size_t) i].load())
            return true;

    return false;
}

void BusLayoutAudioProcessor::Direction::store (const juce::Array<int>& counts, int numCounts) noexcept
{
    // Entries that become visible are written before the count grows, so that a reader never
    // sees a bus whose count is not yet there.
    for (int i = 0; i < numCounts; ++i)
        channelsPerBus[(size_t) i].store (counts[i]);

    numBuses.store (numCounts);
}

int BusLayoutAudioProcessor::Direction::channelsOf (int busIndex) const noexcept
{
    if (! juce::isPositiveAndBelow (busIndex, numBuses.load()))
        return 0;

    return channelsPerBus[(size_t) busIndex].load();
}

int BusLayoutAudioProcessor::Direction::totalChannels() const noexcept
{
    int total = 0;

    for (int i = 0, n = numBuses.load(); i < n; ++i)
        total += channelsPerBus[(size_t) i].load();

    return total;
}

//==============================================================================
bool BusLayoutAudioProcessor::replaceCounts (Direction& direction, const juce::Array<int>& counts)
{
    // Buses past the array capacity are dropped: ten counts store only the first eight, and the
    // comparison checks those eight too.
    const auto newCount = juce::jmin (counts.size(), maxBusesPerDirection);

    if (! direction.differsFrom (counts, newCount))
        return false;

    const auto oldCount = direction.numBuses.load();
    direction.store (counts, newCount);

    const juce::ScopedLock sl (arrangementLock);

    // Clears every text from the smaller of the two counts up to capacity. Going from 2 to 3 buses
    // clears indexes 2 to 7; with an unchanged bus count only indexes past it are touched, so
    // buses that survive keep their texts.
    for (int i = juce::jmin (oldCount, newCount); i < maxBusesPerDirection; ++i)
        if (i >= oldCount || i >= newCount)
            direction.arrangements[(size_t) i] = {};

    return true;
}

void BusLayoutAudioProcessor::setPlayConfigDetails (const juce::Array<int>& ins,
                                                    const juce::Array<int>& outs,
                                                    double sampleRate,
                                                    int blockSize)
{
    setRateAndBufferSizeDetails (sampleRate, blockSize);

    // Read before the counts change, so that only flags added by this call are reset and flags a
    // host set earlier are kept.
    const auto oldFlags = numInputBusFlags.load();
    const auto inputsChanged = replaceCounts (inputs, ins);

    if (inputsChanged)
    {
        // Every bus gets a flag; new ones start inactive (they count only once the flag count
        // covers them, after they are cleared).
        const auto newInputs = inputs.numBuses.load();

        // Example: a host set bus 0's flag (flag count 1) and the layout grows to 2 inputs, so
        // only index 1 is cleared and the count becomes 2. When the layout shrinks, the loop does
        // nothing and the flag count drops to the bus count.
        for (int i = oldFlags; i < newInputs; ++i)
            inputBusActive[(size_t) i].store (false);

        numInputBusFlags.store (newInputs);
    }

    const auto outputsChanged = replaceCounts (outputs, outs);

    if (inputsChanged || outputsChanged)
    {
        // Runs only after both directions are stored, so the callbacks see the complete new
        // layout.
        inputOutputLayoutChanged();
        numChannelsChanged();
    }
}

int BusLayoutAudioProcessor::getBusInputChannels (int busIndex) const noexcept
{
    return inputs.channelsOf (busIndex);
}

int BusLayoutAudioProcessor::getBusOutputChannels (int busIndex) const noexcept
{
    return outputs.channelsOf (busIndex);
}

int BusLayoutAudioProcessor::getTotalInputChannels() const noexcept
{
    return inputs.totalChannels();
}

int BusLayoutAudioProcessor::getTotalOutputChannels() const noexcept
{
    return outputs.totalChannels();
}

int BusLayoutAudioProcessor::getActiveInputChannels() const noexcept
{
    // Flags and buses are counted separately, so only indexes covered by both contribute.
    const auto buses = juce::jmin (inputs.numBuses.load(), numInputBusFlags.load());
    int total = 0;

    for (int i = 0; i < buses; ++i)
        if (inputBusActive[(size_t) i].load())
            total += inputs.channelsPerBus[(size_t) i].load();

    return total;
}

bool BusLayoutAudioProcessor::isInputBusActive (int busIndex) const noexcept
{
    if (! juce::isPositiveAndBelow (busIndex, numInputBusFlags.load()))
        return false;

    return inputBusActive[(size_t) busIndex].load();
}

void BusLayoutAudioProcessor::setInputBusActive (int busIndex, bool active) noexcept
{
    if (busIndex < 0)
        return;

    const auto flags = numInputBusFlags.load();

    if (busIndex < flags)
    {
        inputBusActive[(size_t) busIndex].store (active);
        return;
    }

    // An index past the flag count writes the slot at the current count, not busIndex. With no
    // flags yet, setting bus 3 sets flag 0 and makes the count 1. Once all slots exist, further
    // indexes are ignored.
    if (flags < maxBusesPerDirection)
    {
        inputBusActive[(size_t) flags].store (active);
        numInputBusFlags.store (flags + 1);
    }
}

juce::String BusLayoutAudioProcessor::getArrangement (const Direction& direction, int busIndex) const
{
    const juce::ScopedLock sl (arrangementLock);

    if (! juce::isPositiveAndBelow (busIndex, direction.numBuses.load()))
        return {};

    return direction.arrangements[(size_t) busIndex];
}

void BusLayoutAudioProcessor::setArrangement (Direction& direction, int busIndex, const juce::String& arrangement)
{
    const juce::ScopedLock sl (arrangementLock);

    // A text for a bus the layout does not have yet is dropped, so it must be set after
    // setPlayConfigDetails has added the bus.
    if (juce::isPositiveAndBelow (busIndex, direction.numBuses.load()))
        direction.arrangements[(size_t) busIndex] = arrangement;
}

juce::String BusLayoutAudioProcessor::getInputSpeakerArrangement (int busIndex) const
{
    return getArrangement (inputs, busIndex);
}

juce::String BusLayoutAudioProcessor::getOutputSpeakerArrangement (int busIndex) const
{
    return getArrangement (outputs, busIndex);
}

void BusLayoutAudioProcessor::setInputSpeakerArrangement (int busIndex, const juce::String& arrangement)
{
    setArrangement (inputs, busIndex, arrangement);
}

void BusLayoutAudioProcessor::setOutputSpeakerArrangement (int busIndex, const juce::String& arrangement)
{
    setArrangement (outputs, busIndex, arrangement);
}

void BusLayoutAudioProcessor::syncBusLayout (double sampleRate, int blockSize)
{
    if (! mirrorsFrameworkBuses.load())
    {
        setRateAndBufferSizeDetails (sampleRate, blockSize);
        return;
    }

    juce::Array<int> ins, outs;
    const auto mainInputs = getBusCount (true) > 0 ? getChannelCountOfBus (true, 0) : 0;

    // Every input bus is counted with the main input's width, a narrower side chain with its own:
    // a block then carries at least as many channels of each bus as the layout promises. Of a
    // wider side chain only the first channels are read. A disabled bus is counted with the
    // layout it had when last enabled, so that enabling it needs no new preparation.
    for (int i = 0; i < getBusCount (true); ++i)
    {
        const auto* bus = getBus (true, i);
        // Example: with a 2-channel main input, a side chain last enabled as mono gives 1, and one
        // last enabled with 4 channels gives 2. Bus 0 and any missing bus object use the main
        // width.
        const auto ownWidth = (i == 0 || bus == nullptr) ? mainInputs : bus->getLastEnabledLayout().size();
        ins.add (juce::jmin (mainInputs, ownWidth));
    }

    for (int i = 0; i < getBusCount (false); ++i)
        outs.add (getChannelCountOfBus (false, i));

    setPlayConfigDetails (ins, outs, sampleRate, blockSize);

    // Set after setPlayConfigDetails, so that flags just reset to inactive for new buses take the
    // framework's enabled state.
    for (int i = 0; i < getBusCount (true); ++i)
        if (auto* bus = getBus (true, i))
            setInputBusActive (i, bus->isEnabled());
}

void BusLayoutAudioProcessor::processorLayoutsChanged()
{
    // Reuses the prepared rate and block size, so a layout change between preparations leaves them
    // unchanged.
    syncBusLayout (getSampleRate(), getBlockSize());
}
