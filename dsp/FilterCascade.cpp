/*
 * Builds a fixed equaliser from designs and runs it. addStage() sorts each design by number into
 * one of two owned lists, and prepare() and release() pass on to every stage. To process a
 * channel, the state each stage holds for it is gathered in order and handed, in batches of at
 * most maxChain, to the pipelined chain kernels, with all state-variable batches before any biquad
 * batch. processPair() batches two channels in step when their stages agree on which ones have
 * state.
 */
#include "FilterCascade.h"

namespace TQR
{
namespace
{
    std::unique_ptr<SVFilterBase> makeSVStage (FilterTypeValues type, double frequency, double q, double gain)
    {
        // Each state-variable number from 9 to 16 picks its template instance; any other number
        // gives nullptr, which addStage() never asks for, since it sends only 9 to 16 here.
        switch (type)
        {
            case SVLowPass:
                return std::make_unique<SVFilter<SVLowPass>> (frequency, q, gain);
            case SVBandPass:
                return std::make_unique<SVFilter<SVBandPass>> (frequency, q, gain);
            case SVHighPass:
                return std::make_unique<SVFilter<SVHighPass>> (frequency, q, gain);
            case SVPeak:
                return std::make_unique<SVFilter<SVPeak>> (frequency, q, gain);
            case SVNone:
                return std::make_unique<SVFilter<SVNone>> (frequency, q, gain);
            case SVBell:
                return std::make_unique<SVFilter<SVBell>> (frequency, q, gain);
            case SVLowShelf:
                return std::make_unique<SVFilter<SVLowShelf>> (frequency, q, gain);
            case SVHighShelf:
                return std::make_unique<SVFilter<SVHighShelf>> (frequency, q, gain);
            default:
                return nullptr;
        }
    }
} // namespace

void FilterCascade::addStage (FilterTypeValues type, double frequency, double q, double gain)
{
    // Taken as unsigned, so negative numbers count as too large.
    const auto number = (unsigned int) type;

    if (number > (unsigned int) SVHighShelf)
        return;

    // This split by number, not the order of the calls, is why every state-variable stage runs
    // before every biquad stage.
    if (number >= (unsigned int) SVLowPass)
        svStages.push_back (makeSVStage (type, frequency, q, gain));
    else
        biquadStages.push_back (std::make_unique<IIRFilter> (type, frequency, q, gain));
}

void FilterCascade::prepare (double newSampleRate, int newNumChannels)
{
    // The cascade's own rate and count are set first; then each stage builds fresh state, which
    // clears its memory.
    Effect::prepare (newSampleRate, newNumChannels);

    for (auto& stage : svStages)
        stage->prepare (newSampleRate, newNumChannels);

    for (auto& stage : biquadStages)
        stage->prepare (newSampleRate, newNumChannels);
}

void FilterCascade::release()
{
    // The stages stay, but with no state they are skipped by processing until the next prepare().
    for (auto& stage : svStages)
        stage->release();

    for (auto& stage : biquadStages)
        stage->release();
}

template <typename State, typename Stages, typename RunPart, typename RunLast>
void FilterCascade::runInParts (State* const* head, int headLength, const Stages& stages, int channel, RunPart&& runPart, RunLast&& runLast)
{
    State* chain[maxChain] = {};
    int length = 0;

    const auto append = [&] (State* state)
    {
        // A full batch is flushed only when one more state arrives, so a chain of exactly maxChain
        // states all goes to runLast: with 8 states runPart never runs and runLast gets 8, while
        // with 9 runPart gets 8 and runLast gets 1.
        if (length == maxChain)
        {
            runPart (chain, length);
            length = 0;
        }

        chain[length++] = state;
    };

    for (int s = 0; s < headLength; ++s)
        append (head[s]);

    for (auto& stage : stages)
        if (auto* state = stage->stateFor (channel))
            append (state);

    // runLast always runs, with length 0 when there are no states, so a caller's final step, such
    // as the other block's chain in processWithHead(), is never skipped.
    runLast (chain, length);
}

void FilterCascade::processStateVariableStages (float* data, int numSamples, int channel)
{
    // The state-variable stages run interleaved, a few at a time; a stage without state for
    // this channel (added after the last prepare, or released) passes the block unchanged.
    const auto run = [&] (SVFilterState* const* chain, int length)
    { SVFilterBase::processChain (chain, length, data, numSamples); };

    // One lambda serves both roles, because a lone channel has nothing to pair its last part with.
    runInParts<SVFilterState> (nullptr, 0, svStages, channel, run, run);
}

void FilterCascade::process (float* data, int numSamples, int channel)
{
    if (numSamples < 1)
        return;

    processStateVariableStages (data, numSamples, channel);
    processBiquadStages (data, numSamples, channel);
}

void FilterCascade::processBiquadStages (float* data, int numSamples, int channel)
{
    // The biquad stages likewise, pipelined a few at a time.
    const auto run = [&] (BiquadState* const* chain, int length)
    { Biquad::processChain (chain, length, data, numSamples); };

    runInParts<BiquadState> (nullptr, 0, biquadStages, channel, run, run);
}

void FilterCascade::processPair (float* firstData, int firstChannel, float* secondData, int secondChannel, int numSamples)
{
    if (numSamples < 1)
        return;

    // Side by side only where every stage has state for both channels or for neither.
    bool pairable = firstChannel != secondChannel;

    // A stage with state for only one channel would leave the two chains of unequal length, and
    // the pair kernels take a single length for both.
    for (auto& stage : svStages)
        pairable = pairable && ((stage->stateFor (firstChannel) == nullptr) == (stage->stateFor (secondChannel) == nullptr));

    for (auto& stage : biquadStages)
        pairable = pairable && ((stage->stateFor (firstChannel) == nullptr) == (stage->stateFor (secondChannel) == nullptr));

    if (! pairable)
    {
        process (firstData, numSamples, firstChannel);
        process (secondData, numSamples, secondChannel);
        return;
    }

    SVFilterState* firstChain[maxChain] = {};
    SVFilterState* secondChain[maxChain] = {};
    int chainLength = 0;

    for (auto& stage : svStages)
    {
        // Testing the first channel is enough, because the check above means the second channel
        // has state here too.
        if (auto* firstState = stage->stateFor (firstChannel))
        {
            firstChain[chainLength] = firstState;
            secondChain[chainLength] = stage->stateFor (secondChannel);

            // Unlike runInParts(), a full batch is flushed at once, so the call after the loop can
            // get length 0: with 8 stages the loop runs all 8 and that call gets 0.
            if (++chainLength == maxChain)
            {
                SVFilterBase::processChainPair (firstChain, secondChain, chainLength, firstData, secondData, numSamples);
                chainLength = 0;
            }
        }
    }

    SVFilterBase::processChainPair (firstChain, secondChain, chainLength, firstData, secondData, numSamples);

    BiquadState* firstBiquads[maxChain] = {};
    BiquadState* secondBiquads[maxChain] = {};
    int numBiquads = 0;

    for (auto& stage : biquadStages)
    {
        if (auto* firstState = stage->stateFor (firstChannel))
        {
            firstBiquads[numBiquads] = firstState;
            secondBiquads[numBiquads] = stage->stateFor (secondChannel);

            if (++numBiquads == maxChain)
            {
                Biquad::processChainPair (firstBiquads, secondBiquads, numBiquads, firstData, secondData, numSamples);
                numBiquads = 0;
            }
        }
    }

    Biquad::processChainPair (firstBiquads, secondBiquads, numBiquads, firstData, secondData, numSamples);
}

void FilterCascade::processWithHead (float* data, int numSamples, int channel, SVFilterState* const* head, int headLength, float* otherData, SVFilterState* const* otherChain, int otherLength)
{
    if (numSamples < 1)
        return;

    // The head and this channel's state-variable stages as one chain; a longer one than fits
    // runs in parts, the last of them beside the other block's chain.
    runInParts (
        head,
        headLength,
        svStages,
        channel,
        [&] (SVFilterState* const* chain, int length)
        { SVFilterBase::processChain (chain, length, data, numSamples); },
        [&] (SVFilterState* const* chain, int length)
        { SVFilterBase::processChainPair (chain, length, otherChain, otherLength, data, otherData, numSamples); });

    // The other block was run beside the last part and has no biquad stages of its own; only this
    // channel goes on through them.
    processBiquadStages (data, numSamples, channel);
}

void FilterCascade::clear()
{
    // The rate and channel count stay, and stages added afterwards have no state until the next
    // prepare().
    svStages.clear();
    biquadStages.clear();
}
} // namespace TQR
