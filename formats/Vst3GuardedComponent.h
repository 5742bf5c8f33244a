#pragma once

// The framework's audio component behind the same interfaces, guarding the calls a host may get
// wrong before the framework's wrapper sees them.

#include "Vst3BlockSlicer.h"
#include "Vst3ObjectBase.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wunused-parameter", "-Wshadow", "-Wextra-semi")
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace OrvaneVst3
{
/** The framework's audio component behind the same interfaces, checking states before the
    framework reads them, refusing malformed block calls, running a block longer than the host
    announced in slices of the announced length, and refusing a bus arrangement of more than two
    speakers before the framework rearranges buses the request did not reach. Every interface the
    framework's component offers to hosts is offered here, and nothing else but the framework's
    private processor interface: whatever a host asks for, the only state it reaches is the one of
    setState. */
class GuardedComponent final : public Vst::IComponent,
                               public Vst::IAudioProcessor,
                               public Vst::IUnitInfo,
                               public Vst::IConnectionPoint,
                               public Vst::IProcessContextRequirements
{
public:
    /** Wraps a component, taking over the reference passed in; null when the component lacks an
        interface the wrapper forwards to (the reference is then released). */
    static GuardedComponent* wrap (Vst::IComponent* component);

    uint32 PLUGIN_API addRef() override { return references.addReference(); }
    uint32 PLUGIN_API release() override { return references.releaseReference (this); }

    virtual ~GuardedComponent();

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override;

    //==============================================================================
    /** The state: read whole, checked, and handed to the framework as the bytes that were checked
        (a host stream read twice need not give the same bytes twice). */
    tresult PLUGIN_API setState (IBStream* state) override;
    tresult PLUGIN_API getState (IBStream* state) override { return component->getState (state); }

    //==============================================================================
    tresult PLUGIN_API initialize (FUnknown* context) override { return component->initialize (context); }
    tresult PLUGIN_API terminate() override { return component->terminate(); }
    tresult PLUGIN_API getControllerClassId (TUID classId) override { return component->getControllerClassId (classId); }
    tresult PLUGIN_API setIoMode (Vst::IoMode mode) override { return component->setIoMode (mode); }
    int32 PLUGIN_API getBusCount (Vst::MediaType type, Vst::BusDirection dir) override { return component->getBusCount (type, dir); }
    tresult PLUGIN_API getBusInfo (Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus) override { return component->getBusInfo (type, dir, index, bus); }
    tresult PLUGIN_API getRoutingInfo (Vst::RoutingInfo& in, Vst::RoutingInfo& out) override { return component->getRoutingInfo (in, out); }
    tresult PLUGIN_API activateBus (Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state) override { return component->activateBus (type, dir, index, state); }
    tresult PLUGIN_API setActive (TBool state) override { return component->setActive (state); }

    //==============================================================================
    /** Arrangements for buses the plug-in does not have are left aside (the framework would
        answer a request naming more buses with a plain false, which reads as success, and apply
        nothing); a missing array is refused before the framework reads it.

        The buses are visited inputs first, each in order: an arrangement of more than two
        speakers refuses the call there, the buses visited before it taking their new
        arrangements and the others keeping theirs (the framework, left to itself, would fit every
        bus of a refused request to it, outputs included). */
    tresult PLUGIN_API setBusArrangements (Vst::SpeakerArrangement* inputs, int32 numIns, Vst::SpeakerArrangement* outputs, int32 numOuts) override;
    tresult PLUGIN_API getBusArrangement (Vst::BusDirection dir, int32 index, Vst::SpeakerArrangement& arrangement) override { return processor->getBusArrangement (dir, index, arrangement); }
    tresult PLUGIN_API canProcessSampleSize (int32 symbolicSampleSize) override { return processor->canProcessSampleSize (symbolicSampleSize); }
    uint32 PLUGIN_API getLatencySamples() override { return processor->getLatencySamples(); }

    /** The framework sizes its block buffers to the announced maximum: a maximum of no samples
        is refused. */
    tresult PLUGIN_API setupProcessing (Vst::ProcessSetup& setup) override;
    tresult PLUGIN_API setProcessing (TBool state) override { return processor->setProcessing (state); }

    /** A malformed call is refused untouched; a block of no samples (a host flushing parameter
        changes) passes on. The framework copies a block into buffers of the announced length: a
        longer block runs in slices of that length. */
    tresult PLUGIN_API process (Vst::ProcessData& data) override;
    uint32 PLUGIN_API getTailSamples() override { return processor->getTailSamples(); }

    //==============================================================================
    int32 PLUGIN_API getUnitCount() override { return units->getUnitCount(); }
    tresult PLUGIN_API getUnitInfo (int32 unitIndex, Vst::UnitInfo& info) override { return units->getUnitInfo (unitIndex, info); }
    int32 PLUGIN_API getProgramListCount() override { return units->getProgramListCount(); }
    tresult PLUGIN_API getProgramListInfo (int32 listIndex, Vst::ProgramListInfo& info) override { return units->getProgramListInfo (listIndex, info); }
    tresult PLUGIN_API getProgramName (Vst::ProgramListID listId, int32 programIndex, Vst::String128 name) override { return units->getProgramName (listId, programIndex, name); }

    tresult PLUGIN_API getProgramInfo (Vst::ProgramListID listId, int32 programIndex, Vst::CString attributeId, Vst::String128 attributeValue) override
    {
        return units->getProgramInfo (listId, programIndex, attributeId, attributeValue);
    }

    tresult PLUGIN_API hasProgramPitchNames (Vst::ProgramListID listId, int32 programIndex) override { return units->hasProgramPitchNames (listId, programIndex); }

    tresult PLUGIN_API getProgramPitchName (Vst::ProgramListID listId, int32 programIndex, int16 midiPitch, Vst::String128 name) override
    {
        return units->getProgramPitchName (listId, programIndex, midiPitch, name);
    }

    Vst::UnitID PLUGIN_API getSelectedUnit() override { return units->getSelectedUnit(); }
    tresult PLUGIN_API selectUnit (Vst::UnitID unitId) override { return units->selectUnit (unitId); }

    tresult PLUGIN_API getUnitByBus (Vst::MediaType type, Vst::BusDirection dir, int32 busIndex, int32 channel, Vst::UnitID& unitId) override
    {
        return units->getUnitByBus (type, dir, busIndex, channel, unitId);
    }

    tresult PLUGIN_API setUnitProgramData (int32 listOrUnitId, int32 programIndex, IBStream* data) override
    {
        return units->setUnitProgramData (listOrUnitId, programIndex, data);
    }

    //==============================================================================
    tresult PLUGIN_API connect (Vst::IConnectionPoint* other) override { return connection->connect (other); }
    tresult PLUGIN_API disconnect (Vst::IConnectionPoint* other) override { return connection->disconnect (other); }
    tresult PLUGIN_API notify (Vst::IMessage* message) override { return connection->notify (message); }

    uint32 PLUGIN_API getProcessContextRequirements() override { return contextRequirements->getProcessContextRequirements(); }

private:
    /** The length the framework's wrapper prepares its block buffers for until the host sets up
        processing. */
    static constexpr int32 frameworkInitialMaximumBlock = 1024;

    explicit GuardedComponent (Vst::IComponent* wrapped);

    template <typename Interface>
    Interface* query (const TUID iid)
    {
        void* found = nullptr;
        return component->queryInterface (iid, &found) == kResultOk ? static_cast<Interface*> (found) : nullptr;
    }

    RefCounted<GuardedComponent> references;
    Vst::IComponent* const component;
    Vst::IAudioProcessor* const processor;
    Vst::IUnitInfo* const units;
    Vst::IConnectionPoint* const connection;
    Vst::IProcessContextRequirements* const contextRequirements;

    std::atomic<int32> announcedMaximumBlock { frameworkInitialMaximumBlock };
    BlockSlicer slicer;
};
} // namespace OrvaneVst3
