#include "BusLayoutAudioProcessor.h"

BusLayoutAudioProcessor::BusLayoutAudioProcessor (const BusesProperties& buses)
    : juce::AudioProcessor (buses)
{
}

void BusLayoutAudioProcessor::setPlayConfigDetails (const juce::Array<int>& ins,
                                                    const juce::Array<int>& outs,
                                                    double sampleRate,
                                                    int blockSize)
{
    setRateAndBufferSizeDetails (sampleRate, blockSize);

    const auto newInputs = juce::jmin (ins.size(), maxBusesPerDirection);
    const auto newOutputs = juce::jmin (outs.size(), maxBusesPerDirection);

    auto inputsChanged = newInputs != numInputBuses.load();

    for (int i = 0; i < newInputs && ! inputsChanged; ++i)
        inputsChanged = ins[i] != inputChannelsPerBus[(size_t) i].load();

    if (inputsChanged)
    {
        const auto oldInputs = numInputBuses.load();
        const auto oldFlags = numInputBusFlags.load();

        // Entries that become visible are written before the count grows, so that a reader never
        // sees a bus whose count is not yet there.
        for (int i = 0; i < newInputs; ++i)
            inputChannelsPerBus[(size_t) i].store (ins[i]);

        for (int i = oldFlags; i < newInputs; ++i)
            inputBusActive[(size_t) i].store (false);

        numInputBuses.store (newInputs);
        numInputBusFlags.store (newInputs);

        const juce::ScopedLock sl (arrangementLock);

        for (int i = juce::jmin (oldInputs, newInputs); i < maxBusesPerDirection; ++i)
            if (i >= oldInputs || i >= newInputs)
                inputSpeakerArrangements[(size_t) i] = {};
    }

    auto outputsChanged = newOutputs != numOutputBuses.load();

    for (int i = 0; i < newOutputs && ! outputsChanged; ++i)
        outputsChanged = outs[i] != outputChannelsPerBus[(size_t) i].load();

    if (outputsChanged)
    {
        const auto oldOutputs = numOutputBuses.load();

        for (int i = 0; i < newOutputs; ++i)
            outputChannelsPerBus[(size_t) i].store (outs[i]);

        numOutputBuses.store (newOutputs);

        const juce::ScopedLock sl (arrangementLock);

        for (int i = juce::jmin (oldOutputs, newOutputs); i < maxBusesPerDirection; ++i)
            if (i >= oldOutputs || i >= newOutputs)
                outputSpeakerArrangements[(size_t) i] = {};
    }

    if (inputsChanged || outputsChanged)
    {
        inputOutputLayoutChanged();
        numChannelsChanged();
    }
}

int BusLayoutAudioProcessor::getBusInputChannels (int busIndex) const noexcept
{
    if (! juce::isPositiveAndBelow (busIndex, numInputBuses.load()))
        return 0;

    return inputChannelsPerBus[(size_t) busIndex].load();
}

int BusLayoutAudioProcessor::getBusOutputChannels (int busIndex) const noexcept
{
    if (! juce::isPositiveAndBelow (busIndex, numOutputBuses.load()))
        return 0;

    return outputChannelsPerBus[(size_t) busIndex].load();
}

int BusLayoutAudioProcessor::getTotalInputChannels() const noexcept
{
    int total = 0;

    for (int i = 0, n = numInputBuses.load(); i < n; ++i)
        total += inputChannelsPerBus[(size_t) i].load();

    return total;
}

int BusLayoutAudioProcessor::getTotalOutputChannels() const noexcept
{
    int total = 0;

    for (int i = 0, n = numOutputBuses.load(); i < n; ++i)
        total += outputChannelsPerBus[(size_t) i].load();

    return total;
}

int BusLayoutAudioProcessor::getActiveInputChannels() const noexcept
{
    const auto buses = juce::jmin (numInputBuses.load(), numInputBusFlags.load());
    int total = 0;

    for (int i = 0; i < buses; ++i)
        if (inputBusActive[(size_t) i].load())
            total += inputChannelsPerBus[(size_t) i].load();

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

    if (flags < maxBusesPerDirection)
    {
        inputBusActive[(size_t) flags].store (active);
        numInputBusFlags.store (flags + 1);
    }
}

juce::String BusLayoutAudioProcessor::getInputSpeakerArrangement (int busIndex) const
{
    const juce::ScopedLock sl (arrangementLock);

    if (! juce::isPositiveAndBelow (busIndex, numInputBuses.load()))
        return {};

    return inputSpeakerArrangements[(size_t) busIndex];
}

juce::String BusLayoutAudioProcessor::getOutputSpeakerArrangement (int busIndex) const
{
    const juce::ScopedLock sl (arrangementLock);

    if (! juce::isPositiveAndBelow (busIndex, numOutputBuses.load()))
        return {};

    return outputSpeakerArrangements[(size_t) busIndex];
}

void BusLayoutAudioProcessor::setInputSpeakerArrangement (int busIndex, const juce::String& arrangement)
{
    const juce::ScopedLock sl (arrangementLock);

    if (juce::isPositiveAndBelow (busIndex, numInputBuses.load()))
        inputSpeakerArrangements[(size_t) busIndex] = arrangement;
}

void BusLayoutAudioProcessor::setOutputSpeakerArrangement (int busIndex, const juce::String& arrangement)
{
    const juce::ScopedLock sl (arrangementLock);

    if (juce::isPositiveAndBelow (busIndex, numOutputBuses.load()))
        outputSpeakerArrangements[(size_t) busIndex] = arrangement;
}

void BusLayoutAudioProcessor::syncBusLayout (double sampleRate, int blockSize)
{
    juce::Array<int> ins, outs;
    const auto mainInputs = getBusCount (true) > 0 ? getChannelCountOfBus (true, 0) : 0;

    // Every input bus is counted with the main input's width; the side chain is either disabled
    // or exactly that wide (isBusesLayoutSupported), so the channels of a block match.
    for (int i = 0; i < getBusCount (true); ++i)
        ins.add (mainInputs);

    for (int i = 0; i < getBusCount (false); ++i)
        outs.add (getChannelCountOfBus (false, i));

    setPlayConfigDetails (ins, outs, sampleRate, blockSize);

    for (int i = 0; i < getBusCount (true); ++i)
        if (auto* bus = getBus (true, i))
            setInputBusActive (i, bus->isEnabled());
}

void BusLayoutAudioProcessor::processorLayoutsChanged()
{
    syncBusLayout (getSampleRate(), getBlockSize());
}
