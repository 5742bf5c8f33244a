/*
 * Wraps the framework's edit controller so that each host call reaches it through guardedCall or
 * answerOrFallBack, and an exception comes back as an error result or the given fallback instead.
 * wrap builds the wrapper, and the constructor looks up every extra interface the framework
 * controller offers. If the controller answers its own class ID, the constructor also registers it
 * with ControllerRegistry under that address, and the destructor removes the entry. queryInterface
 * answers the wrapped interfaces itself and passes any other ID to the framework controller.
 * createView gives every view of this controller one shared scale value.
 */
#include "Vst3GuardedController.h"

#include "Vst3ControllerRegistry.h"
#include "Vst3GuardedView.h"

namespace OrvaneVst3
{
GuardedController* GuardedController::wrap (Vst::IEditController* controller, const TUID controllerClass)
{
    // The constructor looks up every interface the wrapper forwards to; a lookup that fails leaves
    // that member empty, and the check below catches it.
    auto* guarded = new GuardedController (controller, controllerClass);

    // The forwarding methods call these members without null checks, so all must exist. A
    // handOverNumber of 0 means the controller never answered its class ID, so it was never
    // registered.
    if (guarded->controller2 && guarded->midiMapping && guarded->units && guarded->connection && guarded->infoListener
        && guarded->handOverNumber != 0)
        return guarded;

    // Releasing the wrapper also gives up the controller reference it took over, as wrap's
    // contract promises for a null result.
    guarded->release();
    return nullptr;
}

GuardedController::GuardedController (Vst::IEditController* wrapped, const TUID controllerClass)
    : ForwardedUnitInfo (interfaceOf<Vst::IUnitInfo> (*wrapped, Vst::IUnitInfo_iid)),
      controller (wrapped),
      controller2 (interfaceOf<Vst::IEditController2> (*wrapped, Vst::IEditController2_iid)),
      midiMapping (interfaceOf<Vst::IMidiMapping> (*wrapped, Vst::IMidiMapping_iid)),
      connection (interfaceOf<Vst::IConnectionPoint> (*wrapped, Vst::IConnectionPoint_iid)),
      infoListener (interfaceOf<Vst::ChannelContext::IInfoListener> (*wrapped, Vst::ChannelContext::IInfoListener_iid))
{
    // The framework's hand-over names its controller by the address it answers its class ID with.
    if (auto* self = interfaceOf<FUnknown> (*wrapped, controllerClass))
    {
        // The address is kept only as a number, e.g. an object at 0x1000 becomes 4096; it serves
        // as the registry key for the hand-over.
        handOverNumber = (int64) (juce::pointer_sized_int) self;
        // interfaceOf added a reference that this code does not keep, so it is released at once.
        self->release();
        // The registry maps the number to the framework's controller, not to this wrapper.
        ControllerRegistry::instance().add (handOverNumber, wrapped);
    }
}

GuardedController::~GuardedController()
{
    // Only a controller that the constructor registered is removed.
    if (handOverNumber != 0)
        ControllerRegistry::instance().remove (handOverNumber);
}

tresult PLUGIN_API GuardedController::queryInterface (const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    // These IDs resolve to this object. Any other ID goes to the framework controller, and the
    // host then holds the framework's own object, whose calls are not guarded.
    if (sameId (iid, FUnknown_iid) || sameId (iid, IPluginBase_iid) || sameId (iid, Vst::IEditController_iid))
        *obj = static_cast<Vst::IEditController*> (this);
    else if (sameId (iid, Vst::IEditController2_iid))
        *obj = static_cast<Vst::IEditController2*> (this);
    else if (sameId (iid, Vst::IMidiMapping_iid))
        *obj = static_cast<Vst::IMidiMapping*> (this);
    else if (sameId (iid, Vst::IUnitInfo_iid))
        *obj = static_cast<Vst::IUnitInfo*> (this);
    else if (sameId (iid, Vst::IConnectionPoint_iid))
        *obj = static_cast<Vst::IConnectionPoint*> (this);
    else if (sameId (iid, Vst::ChannelContext::IInfoListener_iid))
        *obj = static_cast<Vst::ChannelContext::IInfoListener*> (this);
    else
        return guardedCall ([&]
                            { return controller->queryInterface (iid, obj); });

    // Every interface answered here hands out a new reference, which the caller must release.
    addRef();
    return kResultOk;
}

//==============================================================================
tresult PLUGIN_API GuardedController::initialize (FUnknown* context)
{
    return guardedCall ([&]
                        { return controller->initialize (context); });
}

tresult PLUGIN_API GuardedController::terminate()
{
    return guardedCall ([&]
                        { return controller->terminate(); });
}

tresult PLUGIN_API GuardedController::setComponentState (IBStream* state)
{
    return guardedCall ([&]
                        { return controller->setComponentState (state); });
}

tresult PLUGIN_API GuardedController::setState (IBStream* state)
{
    return guardedCall ([&]
                        { return controller->setState (state); });
}

tresult PLUGIN_API GuardedController::getState (IBStream* state)
{
    return guardedCall ([&]
                        { return controller->getState (state); });
}

int32 PLUGIN_API GuardedController::getParameterCount()
{
    // If the controller throws, the host sees no parameters at all.
    return answerOrFallBack (0, [&]
                             { return controller->getParameterCount(); });
}

tresult PLUGIN_API GuardedController::getParameterInfo (int32 paramIndex, Vst::ParameterInfo& info)
{
    return guardedCall ([&]
                        { return controller->getParameterInfo (paramIndex, info); });
}

tresult PLUGIN_API GuardedController::getParamStringByValue (Vst::ParamID id, Vst::ParamValue valueNormalized, Vst::String128 string)
{
    return guardedCall ([&]
                        { return controller->getParamStringByValue (id, valueNormalized, string); });
}

tresult PLUGIN_API GuardedController::getParamValueByString (Vst::ParamID id, Vst::TChar* string, Vst::ParamValue& valueNormalized)
{
    return guardedCall ([&]
                        { return controller->getParamValueByString (id, string, valueNormalized); });
}

Vst::ParamValue PLUGIN_API GuardedController::normalizedParamToPlain (Vst::ParamID id, Vst::ParamValue valueNormalized)
{
    // On an exception these conversions answer 0.0, not the input value.
    return answerOrFallBack (0.0, [&]
                             { return controller->normalizedParamToPlain (id, valueNormalized); });
}

Vst::ParamValue PLUGIN_API GuardedController::plainParamToNormalized (Vst::ParamID id, Vst::ParamValue plainValue)
{
    return answerOrFallBack (0.0, [&]
                             { return controller->plainParamToNormalized (id, plainValue); });
}

Vst::ParamValue PLUGIN_API GuardedController::getParamNormalized (Vst::ParamID id)
{
    return answerOrFallBack (0.0, [&]
                             { return controller->getParamNormalized (id); });
}

tresult PLUGIN_API GuardedController::setParamNormalized (Vst::ParamID id, Vst::ParamValue value)
{
    return guardedCall ([&]
                        { return controller->setParamNormalized (id, value); });
}

tresult PLUGIN_API GuardedController::setComponentHandler (Vst::IComponentHandler* handler)
{
    return guardedCall ([&]
                        { return controller->setComponentHandler (handler); });
}

IPlugView* PLUGIN_API GuardedController::createView (FIDString name)
{
    // On an exception, or when the framework makes no view, the host gets null.
    return answerOrFallBack (static_cast<IPlugView*> (nullptr), [&]() -> IPlugView*
                             {
                                 // The scale is created on the first view and then shared by every
                                 // later view of this controller, so a new view opens at the scale
                                 // the host last set on any of them.
                                 if (lastViewScale == nullptr)
                                     lastViewScale = std::make_shared<float> (1.0f);

                                 // GuardedView::wrap takes over the framework view's reference and
                                 // releases it if wrapping fails.
                                 return GuardedView::wrap (controller->createView (name), lastViewScale); });
}

//==============================================================================
tresult PLUGIN_API GuardedController::setKnobMode (Vst::KnobMode mode)
{
    // controller2 is never empty here, because wrap refuses a controller without IEditController2.
    return guardedCall ([&]
                        { return controller2->setKnobMode (mode); });
}

tresult PLUGIN_API GuardedController::openHelp (TBool onlyCheck)
{
    return guardedCall ([&]
                        { return controller2->openHelp (onlyCheck); });
}

tresult PLUGIN_API GuardedController::openAboutBox (TBool onlyCheck)
{
    return guardedCall ([&]
                        { return controller2->openAboutBox (onlyCheck); });
}

//==============================================================================
tresult PLUGIN_API GuardedController::getMidiControllerAssignment (int32 busIndex, int16 channel, Vst::CtrlNumber midiControllerNumber, Vst::ParamID& id)
{
    // midiMapping is never empty here, for the same reason.
    return guardedCall ([&]
                        { return midiMapping->getMidiControllerAssignment (busIndex, channel, midiControllerNumber, id); });
}

//==============================================================================
tresult PLUGIN_API GuardedController::connect (Vst::IConnectionPoint* other)
{
    return guardedCall ([&]
                        { return connection->connect (other); });
}

tresult PLUGIN_API GuardedController::disconnect (Vst::IConnectionPoint* other)
{
    return guardedCall ([&]
                        { return connection->disconnect (other); });
}

tresult PLUGIN_API GuardedController::notify (Vst::IMessage* message)
{
    // The framework reads the attributes of a text message without looking whether there are any.
    if (message != nullptr && message->getAttributes() == nullptr)
        return kResultFalse;

    // A null message is still passed on; only a message whose attribute list is null is refused.
    return guardedCall ([&]
                        { return connection->notify (message); });
}

//==============================================================================
tresult PLUGIN_API GuardedController::setChannelContextInfos (Vst::IAttributeList* list)
{
    // The host's attribute list is passed on unchanged.
    return guardedCall ([&]
                        { return infoListener->setChannelContextInfos (list); });
}
} // namespace OrvaneVst3
