/*
 * Sits between host and framework as one object implementing the component, processor, unit,
 * connection and context-requirement interfaces, forwarding each call to the wrapped component's
 * matching interface inside an exception guard. Its own state links the calls: setActive sets the
 * flag that process reads, setupProcessing sets the slice length and sample size that process
 * compares against, and setState reads and checks the host's bytes before the framework sees them.
 * The active flag is written with release and read with acquire; the sizes are relaxed.
 */
#include "Vst3GuardedComponent.h"

#include "OrvaneK77RIdentity.h"
#include "Vst3CheckedStateStream.h"
#include "Vst3MessageFilter.h"
#include "Vst3StateCheck.h"

#include <bitset>

namespace
{
using namespace OrvaneVst3;

/** The framework's private interface that its edit controller asks a directly connected
    component for: the framework's processor object, which offers no state and no component. */
const TUID frameworkProcessorIid = INLINE_UID (0x0101ABAB, 0xABCDEF01, OrvaneK77RIdentity::manufacturerCode, OrvaneK77RIdentity::pluginCode);

/** The first of a number of arrangements that names more than two speakers; the number itself
    when there is none. */
int32 firstWiderThanStereo (const Vst::SpeakerArrangement* arrangements, int32 count) noexcept
{
    // Each set bit of an arrangement is one speaker, so stereo (two bits) passes and three or more
    // bits stop the scan at that index: for stereo, mono, 5.1 the answer is 2.
    for (int32 i = 0; i < count; ++i)
        if (std::bitset<64> (arrangements[i]).count() > 2)
            return i;

    return count;
}

/** Whether a block call's counts and bus lists can be read: no negative count, no missing bus
    list. */
bool isWellFormed (const Vst::ProcessData& data) noexcept
{
    // Counts are tested before any pointer is used, and a list may be null only when its count is
    // zero.
    if (data.numSamples < 0 || data.numInputs < 0 || data.numOutputs < 0
        || (data.numInputs > 0 && data.inputs == nullptr) || (data.numOutputs > 0 && data.outputs == nullptr))
        return false;

    for (int32 i = 0; i < data.numInputs; ++i)
        if (data.inputs[i].numChannels < 0)
            return false;

    for (int32 i = 0; i < data.numOutputs; ++i)
        if (data.outputs[i].numChannels < 0)
            return false;

    return true;
}
} // namespace

namespace OrvaneVst3
{

GuardedComponent* GuardedComponent::wrap (Vst::IComponent* component)
{
    auto* guarded = new GuardedComponent (component);

    // All four extra interfaces must be present, the unit interface included even though
    // ForwardedUnitInfo would accept null; if one is missing, wrap releases the new wrapper,
    // letting go of the component reference it took over, and answers null.
    if (guarded->processor && guarded->units && guarded->connection && guarded->contextRequirements)
        return guarded;

    guarded->release();
    return nullptr;
}

// ForwardedUnitInfo is a base and is built before the members, so its unit interface comes from
// the wrapped pointer rather than from component.
GuardedComponent::GuardedComponent (Vst::IComponent* wrapped)
    : ForwardedUnitInfo (interfaceOf<Vst::IUnitInfo> (*wrapped, Vst::IUnitInfo_iid)),
      component (wrapped),
      processor (interfaceOf<Vst::IAudioProcessor> (*wrapped, Vst::IAudioProcessor_iid)),
      connection (interfaceOf<Vst::IConnectionPoint> (*wrapped, Vst::IConnectionPoint_iid)),
      contextRequirements (interfaceOf<Vst::IProcessContextRequirements> (*wrapped, Vst::IProcessContextRequirements_iid))
{
}

tresult PLUGIN_API GuardedComponent::queryInterface (const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    // The three names of the component interface share one pointer and each other offered
    // interface is this object cast to its base; the framework's private processor id alone is
    // answered by the wrapped component, whose queryInterface supplies the reference, so no addRef
    // follows on that path.
    if (sameId (iid, FUnknown_iid) || sameId (iid, IPluginBase_iid) || sameId (iid, Vst::IComponent_iid))
        *obj = static_cast<Vst::IComponent*> (this);
    else if (sameId (iid, Vst::IAudioProcessor_iid))
        *obj = static_cast<Vst::IAudioProcessor*> (this);
    else if (sameId (iid, Vst::IUnitInfo_iid))
        *obj = static_cast<Vst::IUnitInfo*> (this);
    else if (sameId (iid, Vst::IConnectionPoint_iid))
        *obj = static_cast<Vst::IConnectionPoint*> (this);
    else if (sameId (iid, Vst::IProcessContextRequirements_iid))
        *obj = static_cast<Vst::IProcessContextRequirements*> (this);
    else if (sameId (iid, frameworkProcessorIid))
        return guardedCall ([&]
                            { return component->queryInterface (iid, obj); });
    else
    {
        *obj = nullptr;
        return kNoInterface;
    }

    addRef();
    return kResultOk;
}

//==============================================================================
tresult PLUGIN_API GuardedComponent::setState (IBStream* state)
{
    if (state == nullptr)
        return kInvalidArgument;

    return guardedCall ([&]() -> tresult
                        {
                            juce::MemoryBlock bytes;

                            // A stream that cannot be read whole, exceeds the size limit or fails
                            // the check is refused with kResultFalse, and the framework is not
                            // called.
                            if (! readWholeStream (*state, bytes) || ! Vst3StateCheck::isReadable (bytes.getData(), bytes.getSize()))
                                return kResultFalse;

                            // The framework reads a fresh stream over the same checked bytes,
                            // starting at position 0; the Held drops this layer's reference once
                            // setState returns.
                            const Held<CheckedStateStream> checked (new CheckedStateStream (std::move (bytes)));
                            return component->setState (checked.get()); });
}

tresult PLUGIN_API GuardedComponent::getState (IBStream* state)
{
    return guardedCall ([&]
                        { return component->getState (state); });
}

//==============================================================================
tresult PLUGIN_API GuardedComponent::initialize (FUnknown* context)
{
    return guardedCall ([&]
                        { return component->initialize (context); });
}

tresult PLUGIN_API GuardedComponent::terminate()
{
    return guardedCall ([&]
                        { return component->terminate(); });
}

tresult PLUGIN_API GuardedComponent::getControllerClassId (TUID classId)
{
    return guardedCall ([&]
                        { return component->getControllerClassId (classId); });
}

tresult PLUGIN_API GuardedComponent::setIoMode (Vst::IoMode mode)
{
    return guardedCall ([&]
                        { return component->setIoMode (mode); });
}

int32 PLUGIN_API GuardedComponent::getBusCount (Vst::MediaType type, Vst::BusDirection dir)
{
    return answerOrFallBack (0, [&]
                             { return component->getBusCount (type, dir); });
}

tresult PLUGIN_API GuardedComponent::getBusInfo (Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus)
{
    return guardedCall ([&]
                        { return component->getBusInfo (type, dir, index, bus); });
}

tresult PLUGIN_API GuardedComponent::getRoutingInfo (Vst::RoutingInfo& in, Vst::RoutingInfo& out)
{
    return guardedCall ([&]
                        { return component->getRoutingInfo (in, out); });
}

tresult PLUGIN_API GuardedComponent::activateBus (Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state)
{
    return guardedCall ([&]
                        { return component->activateBus (type, dir, index, state); });
}

tresult PLUGIN_API GuardedComponent::setActive (TBool state)
{
    // Inactive from the start of the call: a preparation cut short by an exception leaves the
    // framework's buffers unfit for blocks until the next activation.
    active.store (false, std::memory_order_release);

    return guardedCall ([&]() -> tresult
                        {
                            const auto result = component->setActive (state);
                            // The flag is raised only when activation was asked for and the
                            // framework answered kResultOk; a refused or deactivating call leaves
                            // it false.
                            active.store (state != 0 && result == kResultOk, std::memory_order_release);
                            return result; });
}

//==============================================================================
tresult PLUGIN_API GuardedComponent::setBusArrangements (Vst::SpeakerArrangement* inputs, int32 numIns, Vst::SpeakerArrangement* outputs, int32 numOuts)
{
    // Missing arrays are refused even with zero counts, and so are negative counts.
    if (inputs == nullptr || outputs == nullptr || numIns < 0 || numOuts < 0)
        return kResultFalse;

    return guardedCall ([&]() -> tresult
                        {
                            // Requests for more buses than exist are cut to the bus counts: three
                            // input arrangements for a plug-in with one input bus count as one.
                            numIns = juce::jmin (numIns, component->getBusCount (Vst::kAudio, Vst::kInput));
                            numOuts = juce::jmin (numOuts, component->getBusCount (Vst::kAudio, Vst::kOutput));

                            const auto acceptedIns = firstWiderThanStereo (inputs, numIns);
                            // Outputs are scanned only when every input passed; a refused input
                            // leaves acceptedOuts at 0, so no output changes.
                            const auto acceptedOuts = acceptedIns == numIns ? firstWiderThanStereo (outputs, numOuts) : 0;

                            if (acceptedIns == numIns && acceptedOuts == numOuts)
                                return processor->setBusArrangements (inputs, numIns, outputs, numOuts);

                            // Only the accepted leading buses go to the framework, and its answer
                            // is not used: with inputs stereo, stereo and output 5.1 it gets both
                            // inputs and no outputs, and the call still answers kResultFalse.
                            if (acceptedIns > 0 || acceptedOuts > 0)
                                processor->setBusArrangements (inputs, acceptedIns, outputs, acceptedOuts);

                            return kResultFalse; });
}

tresult PLUGIN_API GuardedComponent::getBusArrangement (Vst::BusDirection dir, int32 index, Vst::SpeakerArrangement& arrangement)
{
    return guardedCall ([&]
                        { return processor->getBusArrangement (dir, index, arrangement); });
}

tresult PLUGIN_API GuardedComponent::canProcessSampleSize (int32 symbolicSampleSize)
{
    return guardedCall ([&]
                        { return processor->canProcessSampleSize (symbolicSampleSize); });
}

uint32 PLUGIN_API GuardedComponent::getLatencySamples()
{
    return answerOrFallBack (0u, [&]
                             { return processor->getLatencySamples(); });
}

tresult PLUGIN_API GuardedComponent::setupProcessing (Vst::ProcessSetup& setup)
{
    // A zero or negative maximum is refused before the framework sees it.
    if (setup.maxSamplesPerBlock <= 0)
        return kResultFalse;

    auto bounded = setup;
    bounded.maxSamplesPerBlock = juce::jmin (setup.maxSamplesPerBlock, maximumPreparedBlock);

    try
    {
        const auto result = processor->setupProcessing (bounded);

        if (result == kResultTrue)
        {
            // Slice length and sample size change only on success, so process keeps comparing
            // against the last set-up the framework accepted.
            sliceLength.store (bounded.maxSamplesPerBlock, std::memory_order_relaxed);
            setUpSampleSize.store (bounded.symbolicSampleSize, std::memory_order_relaxed);
        }

        return result;
    }
    catch (...)
    {
        // The framework's buffers may be sized as before or for this set-up, or be half made:
        // slices fit both sizes, and blocks wait for the next activation.
        active.store (false, std::memory_order_release);
        // The slice length can only shrink here: with 1024 before and a capped 512 asked for it
        // becomes 512, while a request for more leaves 1024.
        sliceLength.store (juce::jmin (sliceLength.load (std::memory_order_relaxed), bounded.maxSamplesPerBlock), std::memory_order_relaxed);
        return kInternalError;
    }
}

tresult PLUGIN_API GuardedComponent::setProcessing (TBool state)
{
    return guardedCall ([&]
                        { return processor->setProcessing (state); });
}

tresult PLUGIN_API GuardedComponent::process (Vst::ProcessData& data)
{
    // Well-formedness is tested first so the counts and lists are readable; a sample size other
    // than the one set up is refused too, and until a set-up succeeds that size is 32-bit.
    if (! isWellFormed (data) || data.symbolicSampleSize != setUpSampleSize.load (std::memory_order_relaxed))
        return kResultFalse;

    // The acquire load pairs with setActive's release store, so a block seen as active follows a
    // completed activation.
    if (data.numSamples > 0 && ! active.load (std::memory_order_acquire))
        return kResultFalse;

    return guardedCall ([&]() -> tresult
                        {
                            const auto length = sliceLength.load (std::memory_order_relaxed);

                            // A block no longer than the prepared length, empty ones included,
                            // goes straight through; only longer ones are sliced.
                            if (data.numSamples <= length)
                                return processor->process (data);

                            return slicer.process (*processor, data, length); });
}

uint32 PLUGIN_API GuardedComponent::getTailSamples()
{
    return answerOrFallBack (0u, [&]
                             { return processor->getTailSamples(); });
}

//==============================================================================
tresult PLUGIN_API GuardedComponent::connect (Vst::IConnectionPoint* other)
{
    return guardedCall ([&]
                        { return connection->connect (other); });
}

tresult PLUGIN_API GuardedComponent::disconnect (Vst::IConnectionPoint* other)
{
    return guardedCall ([&]
                        { return connection->disconnect (other); });
}

tresult PLUGIN_API GuardedComponent::notify (Vst::IMessage* message)
{
    // The filter decides which messages reach the wrapped connection; its answer is returned as
    // is.
    return guardedCall ([&]
                        { return MessageFilter::forward (message, *connection); });
}

uint32 PLUGIN_API GuardedComponent::getProcessContextRequirements()
{
    return answerOrFallBack (0u, [&]
                             { return contextRequirements->getProcessContextRequirements(); });
}
} // namespace OrvaneVst3
