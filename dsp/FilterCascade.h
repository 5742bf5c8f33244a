#pragma once

#include "IIRFilter.h"
#include "SVFilter.h"

#include <memory>
#include <vector>

namespace TQR
{
/**
    A fixed equaliser built as a chain of filter stages: state-variable stages (SVFilter,
    types 9 ... 16) and biquad stages (IIRFilter, types 0 ... 8). Every block runs through
    all state-variable stages in the order they were added, then through all biquad stages
    in the order they were added, whatever order the two kinds were added in.

    The cascade owns its stages. Build it with addStage(), then prepare() it; a stage added
    after a prepare() passes the signal unchanged until the next prepare().
*/
class FilterCascade final : public Effect
{
public:
    FilterCascade() = default;

    /** Deletes every stage. */
    ~FilterCascade() override = default;

    /** Appends a new, unprepared stage of a design; numbers outside 0 ... 16 are ignored. */
    void addStage (FilterTypeValues type, double frequency, double q, double gain);

    /** Appends a new, unprepared stage of a design. */
    void addStage (const FilterStageDesign& design) { addStage (design.type, design.frequency, design.q, design.gain); }

    /** Prepares every stage for the rate and channel count, which clears all filter memory. */
    void prepare (double newSampleRate, int newNumChannels) override;

    /** Frees every stage's per-channel state; the stages stay. */
    void release() override;

    using Effect::process;

    /** Runs one channel's block in place through every stage, state-variable stages first. */
    void process (float* data, int numSamples, int channel) override;

    /** Runs two different channels' blocks (distinct buffers) in place through every stage, with
        the same result for each, bit for bit, as process() on it alone; the stages of the two
        channels run side by side (see SVFilterBase::processChainPair() and
        Biquad::processChainPair()). */
    void processPair (float* firstData, int firstChannel, float* secondData, int secondChannel, int numSamples);

    /** Runs one channel's block in place through a head of the caller's state-variable stages
        (head[0] first) and then through every stage, while another block (a distinct buffer)
        runs in place through a state-variable chain of its own, side by side with the head and
        this channel's state-variable stages (SVFilterBase::processChainPair()). The result for
        each block is the same, bit for bit, as SVFilterBase::processChain() on the head followed
        by process(), and SVFilterBase::processChain() on the other block. */
    void processWithHead (float* data, int numSamples, int channel, SVFilterState* const* head, int headLength, float* otherData, SVFilterState* const* otherChain, int otherLength);

    /** Deletes every stage. */
    void clear();

    /** Number of state-variable stages. */
    int getNumSVStages() const noexcept { return (int) svStages.size(); }

    /** Number of biquad stages. */
    int getNumBiquadStages() const noexcept { return (int) biquadStages.size(); }

private:
    static constexpr int maxChain = 8;

    // Hands the head (the caller's states, head[0] first) and then the state each stage has for
    // a channel, in order, on as chains of up to maxChain: runPart (chain, length) for each full
    // one that more states follow, runLast (chain, length) for the rest (length 0 when there is
    // none).
    template <typename State, typename Stages, typename RunPart, typename RunLast>
    static void runInParts (State* const* head, int headLength, const Stages& stages, int channel, RunPart&& runPart, RunLast&& runLast);

    void processStateVariableStages (float* data, int numSamples, int channel);
    void processBiquadStages (float* data, int numSamples, int channel);

    std::vector<std::unique_ptr<SVFilterBase>> svStages;
    std::vector<std::unique_ptr<IIRFilter>> biquadStages;
};
} // namespace TQR
