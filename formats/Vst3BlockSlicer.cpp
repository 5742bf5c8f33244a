/*
 * Runs one VST 3 process call as shorter calls of at most sliceLength samples, each seeing the
 * host's buffers offset to its start. SliceBuses copies the host's bus records into its own arrays
 * and repoints their 32-bit channel pointers; from relies on fits having passed for the same
 * buses. Input changes and events reach only the first slice, output ones only the last.
 */
#include "Vst3BlockSlicer.h"

namespace OrvaneVst3
{
bool BlockSlicer::SliceBuses::fits (const Vst::AudioBusBuffers* buses, int32 numBuses) noexcept
{
    if (numBuses > maxBuses)
        return false;

    // Summed in 64 bits so that many large channel counts cannot wrap before the comparison.
    int64 channels = 0;

    for (int32 b = 0; b < numBuses; ++b)
        channels += buses[b].numChannels;

    return channels <= maxChannels;
}

Vst::AudioBusBuffers* BlockSlicer::SliceBuses::from (const Vst::AudioBusBuffers* buses, int32 numBuses, int32 start) noexcept
{
    size_t next = 0;

    for (int32 b = 0; b < numBuses; ++b)
    {
        auto& bus = sliceBuses[(size_t) b];
        bus = buses[b];

        if (auto** hostChannels = buses[b].channelBuffers32)
        {
            bus.channelBuffers32 = channels.data() + next;

            for (int32 c = 0; c < bus.numChannels; ++c)
                channels[next++] = hostChannels[c] != nullptr ? hostChannels[c] + start : nullptr;
        }
    }

    // Zero buses give a null list.
    return numBuses > 0 ? sliceBuses.data() : nullptr;
}

tresult BlockSlicer::process (Vst::IAudioProcessor& processor, Vst::ProcessData& data, int32 sliceLength)
{
    if (! SliceBuses::fits (data.inputs, data.numInputs) || ! SliceBuses::fits (data.outputs, data.numOutputs))
        return kResultFalse;

    auto slice = data;
    Vst::ProcessContext context {};

    for (int32 start = 0; start < data.numSamples; start += sliceLength)
    {
        slice.numSamples = juce::jmin (sliceLength, data.numSamples - start);
        const auto isFirst = start == 0;
        // 10000 samples in slices of 4096 run as 4096, 4096 and 1808; only the third reaches
        // 10000.
        const auto isLast = start + slice.numSamples == data.numSamples;

        slice.inputs = sliceInputs.from (data.inputs, data.numInputs, start);
        slice.outputs = sliceOutputs.from (data.outputs, data.numOutputs, start);
        slice.inputParameterChanges = isFirst ? data.inputParameterChanges : nullptr;
        slice.inputEvents = isFirst ? data.inputEvents : nullptr;
        slice.outputParameterChanges = isLast ? data.outputParameterChanges : nullptr;
        slice.outputEvents = isLast ? data.outputEvents : nullptr;

        // The first slice keeps the host's own context pointer.
        if (data.processContext != nullptr && ! isFirst)
        {
            context = *data.processContext;
            context.projectTimeSamples += start;
            context.continousTimeSamples += start;

            // At 120 bpm and 48000 Hz, a start of 4096 adds about 0.171 beats.
            if ((context.state & Vst::ProcessContext::kTempoValid) != 0 && context.sampleRate > 0.0)
                context.projectTimeMusic += (double) start / context.sampleRate * context.tempo / 60.0;

            slice.processContext = &context;
        }

        const auto result = processor.process (slice);

        // A failed slice ends the call, leaving later samples unprocessed.
        if (result != kResultTrue)
            return result;
    }

    return kResultTrue;
}
} // namespace OrvaneVst3
