#pragma once

// A block call longer than the framework's buffers, run as consecutive blocks of at most a slice
// length each, over the host's own buffers.

#include "Vst3ObjectBase.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wunused-parameter", "-Wshadow", "-Wextra-semi")
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <array>

namespace OrvaneVst3
{
/** Runs a long block call through an audio processor in slices. Each slice is a block of its own
    to the processor: the host's parameter changes and events come with the first slice (the
    framework applies them before the block), the outputs' with the last, and the process
    context's positions move on with the slice. Fixed capacity, so that a block call never
    allocates. */
class BlockSlicer
{
public:
    /** Runs the call in slices of at most sliceLength samples; the first answer other than true,
        or true. A call whose buses do not fit the slicer's storage is refused untouched. */
    tresult process (Vst::IAudioProcessor& processor, Vst::ProcessData& data, int32 sliceLength);

private:
    /** The host's buses of one direction, seen from a later start within the block: the same bus
        records with every channel pointer advanced. */
    class SliceBuses
    {
    public:
        /** Whether the host's buses fit. */
        static bool fits (const Vst::AudioBusBuffers* buses, int32 numBuses) noexcept;

        /** Points at the host's buses from sample `start` on (they must fit). */
        Vst::AudioBusBuffers* from (const Vst::AudioBusBuffers* buses, int32 numBuses, int32 start) noexcept;

    private:
        static constexpr int32 maxBuses = 8, maxChannels = 32;

        std::array<Vst::AudioBusBuffers, (size_t) maxBuses> sliceBuses {};
        std::array<Vst::Sample32*, (size_t) maxChannels> channels {};
    };

    SliceBuses sliceInputs, sliceOutputs;
};
} // namespace OrvaneVst3
