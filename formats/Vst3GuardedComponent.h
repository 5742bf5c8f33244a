#pragma once

// The framework's audio component behind the same interfaces, guarding the calls a host may get
// wrong before the framework's wrapper sees them.

#include "BoundedBlockLength.h"
#include "Vst3BlockSlicer.h"
#include "Vst3ForwardedUnitInfo.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wunused-parameter", "-Wshadow", "-Wextra-semi")
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstmessage.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace OrvaneVst3
{
/** The framework's audio component behind the same interfaces, checking states before the
    framework reads them, refusing malformed block calls, blocks while inactive and blocks of
    another sample size than set up, preparing the framework for blocks of at most
    maximumPreparedBlock samples and running longer blocks in slices, refusing a bus arrangement
    of more than two speakers before the framework rearranges buses the request did not reach, and
    passing on only well-formed messages. No exception leaves any of its calls. Every interface
    the framework's component offers to hosts is offered here, and nothing else but the
    framework's private processor interface: whatever a host asks for, the only state it reaches
    is the one of setState. */
class GuardedComponent final : public Vst::IComponent,
                               public Vst::IAudioProcessor,
                               public ForwardedUnitInfo,
                               public Vst::IConnectionPoint,
                               public Vst::IProcessContextRequirements
{
public:
    /** The longest block the framework and the processor are prepared for, whatever maximum the
        host announces: their buffers grow with it. Longer blocks run in slices of it. */
    static constexpr int32 maximumPreparedBlock = BoundedBlockLength::samples;

    /** Wraps a component, taking over the reference passed in; null when the component lacks an
        interface the wrapper forwards to (the reference is then released). */
    static GuardedComponent* wrap (Vst::IComponent* component);

    uint32 PLUGIN_API addRef() override { return references.addReference(); }
    uint32 PLUGIN_API release() override { return references.releaseReference (this); }

    virtual ~GuardedComponent() = default;

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override;

    //==============================================================================
    /** The state: read whole, checked, and handed to the framework as the bytes that were checked
        (a host stream read twice need not give the same bytes twice). */
    tresult PLUGIN_API setState (IBStream* state) override;
    tresult PLUGIN_API getState (IBStream* state) override;

    //==============================================================================
    tresult PLUGIN_API initialize (FUnknown* context) override;
    tresult PLUGIN_API terminate() override;
    tresult PLUGIN_API getControllerClassId (TUID classId) override;
    tresult PLUGIN_API setIoMode (Vst::IoMode mode) override;
    int32 PLUGIN_API getBusCount (Vst::MediaType type, Vst::BusDirection dir) override;
    tresult PLUGIN_API getBusInfo (Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus) override;
    tresult PLUGIN_API getRoutingInfo (Vst::RoutingInfo& in, Vst::RoutingInfo& out) override;
    tresult PLUGIN_API activateBus (Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state) override;

    /** Blocks with samples run only while the component is active: activation prepares the
        framework's buffers for the buses as they stand. */
    tresult PLUGIN_API setActive (TBool state) override;

    //==============================================================================
    /** Arrangements for buses the plug-in does not have are left aside (the framework would
        answer a request naming more buses with a plain false, which reads as success, and apply
        nothing); a missing array is refused before the framework reads it.

        The buses are visited inputs first, each in order: an arrangement of more than two
        speakers refuses the call there, the buses visited before it taking their new
        arrangements and the others keeping theirs (the framework, left to itself, would fit every
        bus of a refused request to it, outputs included). */
    tresult PLUGIN_API setBusArrangements (Vst::SpeakerArrangement* inputs, int32 numIns, Vst::SpeakerArrangement* outputs, int32 numOuts) override;
    tresult PLUGIN_API getBusArrangement (Vst::BusDirection dir, int32 index, Vst::SpeakerArrangement& arrangement) override;
    tresult PLUGIN_API canProcessSampleSize (int32 symbolicSampleSize) override;
    uint32 PLUGIN_API getLatencySamples() override;

    /** The framework sizes its block buffers to the maximum it is given: a maximum of no samples
        is refused, and a longer one than maximumPreparedBlock is given as maximumPreparedBlock. */
    tresult PLUGIN_API setupProcessing (Vst::ProcessSetup& setup) override;
    tresult PLUGIN_API setProcessing (TBool state) override;

    /** A malformed call, a call of another sample size than set up and a block with samples while
        inactive are refused untouched; a block of no samples (a host flushing parameter changes)
        passes on. The framework copies a block into buffers of the length it was prepared for: a
        longer block runs in slices of that length. */
    tresult PLUGIN_API process (Vst::ProcessData& data) override;
    uint32 PLUGIN_API getTailSamples() override;

    //==============================================================================
    tresult PLUGIN_API connect (Vst::IConnectionPoint* other) override;
    tresult PLUGIN_API disconnect (Vst::IConnectionPoint* other) override;

    /** Only well-formed messages reach the framework (MessageFilter). */
    tresult PLUGIN_API notify (Vst::IMessage* message) override;

    uint32 PLUGIN_API getProcessContextRequirements() override;

private:
    /** The length the framework's wrapper prepares its block buffers for until the host sets up
        processing. */
    static constexpr int32 frameworkInitialMaximumBlock = 1024;

    explicit GuardedComponent (Vst::IComponent* wrapped);

    RefCounted<GuardedComponent> references;
    const Held<Vst::IComponent> component;
    const Held<Vst::IAudioProcessor> processor;
    const Held<Vst::IConnectionPoint> connection;
    const Held<Vst::IProcessContextRequirements> contextRequirements;

    std::atomic<int32> sliceLength { frameworkInitialMaximumBlock };
    std::atomic<int32> setUpSampleSize { Vst::kSample32 };
    std::atomic<bool> active { false };
    BlockSlicer slicer;
};
} // namespace OrvaneVst3
