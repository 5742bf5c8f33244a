/*
 * Forwards every IUnitInfo call unchanged to the interface it was given, each call run through
 * answerOrFallBack or guardedCall so that a throw becomes an answer: kInternalError for the
 * result-code calls, 0 for the two counts and the root unit for the selected unit. The forwarder
 * defines no addRef, release or queryInterface, so it stays abstract and a class deriving from it
 * supplies them.
 */
#pragma once

// The unit and program-list interface of a framework object, passed on call by call.

#include "Vst3ExceptionGuard.h"

// The SDK header is included with these warnings silenced.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wunused-parameter", "-Wshadow", "-Wextra-semi")
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace OrvaneVst3
{
/** IUnitInfo answered by a framework object's own, whose reference it holds; an exception is
    answered with kInternalError, or with 0 or the root unit. */
class ForwardedUnitInfo : public Vst::IUnitInfo
{
public:
    /** Takes over the reference passed in (null when the framework object offers no units). */
    explicit ForwardedUnitInfo (Vst::IUnitInfo* forwardedTo) noexcept : units (forwardedTo) {}
    virtual ~ForwardedUnitInfo() = default;

    int32 PLUGIN_API getUnitCount() override
    {
        // A throw reads as no units at all.
        return answerOrFallBack (0, [&]
                                 { return units->getUnitCount(); });
    }

    tresult PLUGIN_API getUnitInfo (int32 unitIndex, Vst::UnitInfo& info) override
    {
        // Each lambda captures by reference and runs at once inside the guard, so the arguments
        // are the caller's own.
        return guardedCall ([&]
                            { return units->getUnitInfo (unitIndex, info); });
    }

    int32 PLUGIN_API getProgramListCount() override
    {
        // Likewise a throw reads as no program lists.
        return answerOrFallBack (0, [&]
                                 { return units->getProgramListCount(); });
    }

    tresult PLUGIN_API getProgramListInfo (int32 listIndex, Vst::ProgramListInfo& info) override
    {
        return guardedCall ([&]
                            { return units->getProgramListInfo (listIndex, info); });
    }

    tresult PLUGIN_API getProgramName (Vst::ProgramListID listId, int32 programIndex, Vst::String128 name) override
    {
        return guardedCall ([&]
                            { return units->getProgramName (listId, programIndex, name); });
    }

    tresult PLUGIN_API getProgramInfo (Vst::ProgramListID listId, int32 programIndex, Vst::CString attributeId, Vst::String128 attributeValue) override
    {
        return guardedCall ([&]
                            { return units->getProgramInfo (listId, programIndex, attributeId, attributeValue); });
    }

    tresult PLUGIN_API hasProgramPitchNames (Vst::ProgramListID listId, int32 programIndex) override
    {
        return guardedCall ([&]
                            { return units->hasProgramPitchNames (listId, programIndex); });
    }

    tresult PLUGIN_API getProgramPitchName (Vst::ProgramListID listId, int32 programIndex, int16 midiPitch, Vst::String128 name) override
    {
        return guardedCall ([&]
                            { return units->getProgramPitchName (listId, programIndex, midiPitch, name); });
    }

    Vst::UnitID PLUGIN_API getSelectedUnit() override
    {
        // This call answers a unit id, so its fallback is kRootUnitId rather than a result code.
        return answerOrFallBack (Vst::kRootUnitId, [&]
                                 { return units->getSelectedUnit(); });
    }

    tresult PLUGIN_API selectUnit (Vst::UnitID unitId) override
    {
        return guardedCall ([&]
                            { return units->selectUnit (unitId); });
    }

    tresult PLUGIN_API getUnitByBus (Vst::MediaType type, Vst::BusDirection dir, int32 busIndex, int32 channel, Vst::UnitID& unitId) override
    {
        return guardedCall ([&]
                            { return units->getUnitByBus (type, dir, busIndex, channel, unitId); });
    }

    tresult PLUGIN_API setUnitProgramData (int32 listOrUnitId, int32 programIndex, IBStream* data) override
    {
        // The host's stream goes to the wrapped object as given, without the whole read and check
        // that GuardedComponent::setState applies.
        return guardedCall ([&]
                            { return units->setUnitProgramData (listOrUnitId, programIndex, data); });
    }

protected:
    // Held releases the reference taken over in the constructor when this object goes; it is
    // const, so the forwarding target never changes, and protected so a deriving class can test it
    // for null.
    const Held<Vst::IUnitInfo> units;
};
} // namespace OrvaneVst3
