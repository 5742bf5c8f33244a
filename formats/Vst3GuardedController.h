#pragma once

// The framework's edit controller behind the same interfaces, known to the module's controller
// register for as long as it lives.

#include "Vst3ForwardedUnitInfo.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wunused-parameter", "-Wshadow", "-Wextra-semi")
#include <pluginterfaces/vst/ivstchannelcontextinfo.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <memory>

namespace OrvaneVst3
{
/** The framework's edit controller behind the interfaces it offers hosts, each call passed on, an
    exception answered with kInternalError (or 0, or null). While it lives, the controller register
    holds the framework's controller under the number that the framework's hand-over message
    names it by, so that the audio component accepts a hand-over only of a live controller of this
    module. Interfaces it does not answer itself are the framework controller's. */
class GuardedController final : public Vst::IEditController,
                                public Vst::IEditController2,
                                public Vst::IMidiMapping,
                                public ForwardedUnitInfo,
                                public Vst::IConnectionPoint,
                                public Vst::ChannelContext::IInfoListener
{
public:
    /** Wraps a controller, taking over the reference passed in; null when the controller lacks an
        interface the wrapper forwards to (the reference is then released). `controllerClass` is
        the interface ID under which the framework's controller answers with itself. */
    static GuardedController* wrap (Vst::IEditController* controller, const TUID controllerClass);

    virtual ~GuardedController();

    uint32 PLUGIN_API addRef() override { return references.addReference(); }
    uint32 PLUGIN_API release() override { return references.releaseReference (this); }
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override;

    //==============================================================================
    tresult PLUGIN_API initialize (FUnknown* context) override;
    tresult PLUGIN_API terminate() override;
    tresult PLUGIN_API setComponentState (IBStream* state) override;
    tresult PLUGIN_API setState (IBStream* state) override;
    tresult PLUGIN_API getState (IBStream* state) override;
    int32 PLUGIN_API getParameterCount() override;
    tresult PLUGIN_API getParameterInfo (int32 paramIndex, Vst::ParameterInfo& info) override;
    tresult PLUGIN_API getParamStringByValue (Vst::ParamID id, Vst::ParamValue valueNormalized, Vst::String128 string) override;
    tresult PLUGIN_API getParamValueByString (Vst::ParamID id, Vst::TChar* string, Vst::ParamValue& valueNormalized) override;
    Vst::ParamValue PLUGIN_API normalizedParamToPlain (Vst::ParamID id, Vst::ParamValue valueNormalized) override;
    Vst::ParamValue PLUGIN_API plainParamToNormalized (Vst::ParamID id, Vst::ParamValue plainValue) override;
    Vst::ParamValue PLUGIN_API getParamNormalized (Vst::ParamID id) override;
    tresult PLUGIN_API setParamNormalized (Vst::ParamID id, Vst::ParamValue value) override;
    tresult PLUGIN_API setComponentHandler (Vst::IComponentHandler* handler) override;
    /** The framework's editor view, wrapped in GuardedView. */
    IPlugView* PLUGIN_API createView (FIDString name) override;

    //==============================================================================
    tresult PLUGIN_API setKnobMode (Vst::KnobMode mode) override;
    tresult PLUGIN_API openHelp (TBool onlyCheck) override;
    tresult PLUGIN_API openAboutBox (TBool onlyCheck) override;

    //==============================================================================
    tresult PLUGIN_API getMidiControllerAssignment (int32 busIndex, int16 channel, Vst::CtrlNumber midiControllerNumber, Vst::ParamID& id) override;

    //==============================================================================
    tresult PLUGIN_API connect (Vst::IConnectionPoint* other) override;
    tresult PLUGIN_API disconnect (Vst::IConnectionPoint* other) override;
    /** A message without attributes is refused before the framework reads it. */
    tresult PLUGIN_API notify (Vst::IMessage* message) override;

    //==============================================================================
    tresult PLUGIN_API setChannelContextInfos (Vst::IAttributeList* list) override;

private:
    GuardedController (Vst::IEditController* wrapped, const TUID controllerClass);

    RefCounted<GuardedController> references;
    const Held<Vst::IEditController> controller;
    const Held<Vst::IEditController2> controller2;
    const Held<Vst::IMidiMapping> midiMapping;
    const Held<Vst::IConnectionPoint> connection;
    const Held<Vst::ChannelContext::IInfoListener> infoListener;
    int64 handOverNumber = 0;

    /** The content scale the host last set on one of this controller's editor views, which a
        new view opens at; made with the first view. */
    std::shared_ptr<float> lastViewScale;
};
} // namespace OrvaneVst3
