// The VST 3 entry point. The framework's own entry point is renamed at build time
// (processor/CMakeLists.txt) to juceVst3GetPluginFactory.

#include "Vst3GuardedFactory.h"

#include "Vst3ExceptionGuard.h"
#include "Vst3GuardedComponent.h"
#include "Vst3GuardedController.h"

#include <mutex>
#include <new>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wunused-parameter", "-Wshadow", "-Wextra-semi")
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

using namespace Steinberg;

extern "C" IPluginFactory* PLUGIN_API juceVst3GetPluginFactory();

namespace
{
/** Hands out the process's factory and lets its last reference go: one at a time, so that a
    factory is never handed out while another thread deletes it, and two first calls never make
    two. It also keeps the framework's own factory, which the framework creates and forgets
    without any lock, to one thread at a time. */
std::mutex factoryLock;

/** The process's factory, while it lives. */
OrvaneVst3::GuardedFactory* processFactory = nullptr;
} // namespace

namespace OrvaneVst3
{
GuardedFactory::GuardedFactory (IPluginFactory3* framework) : factory (framework)
{
    // The class IDs of the audio component and the edit controller, as the framework registered
    // them.
    for (int32 i = 0, n = factory->countClasses(); i < n; ++i)
    {
        PClassInfo info {};

        if (factory->getClassInfo (i, &info) != kResultOk)
            continue;

        if (std::strcmp (info.category, kVstAudioEffectClass) == 0)
            std::memcpy (componentClass, info.cid, sizeof (TUID));
        else if (std::strcmp (info.category, kVstComponentControllerClass) == 0)
            std::memcpy (controllerClass, info.cid, sizeof (TUID));
    }
}

IPluginFactory* GuardedFactory::getProcessFactory()
{
    return answerOrFallBack (static_cast<IPluginFactory*> (nullptr), []() -> IPluginFactory*
                             {
                                 const std::lock_guard<std::mutex> guard (factoryLock);

                                 if (processFactory != nullptr)
                                 {
                                     processFactory->addRef();
                                     return processFactory;
                                 }

                                 auto* framework = juceVst3GetPluginFactory();

                                 if (framework == nullptr)
                                     return nullptr;

                                 auto* factory3 = interfaceOf<IPluginFactory3> (*framework, IPluginFactory3_iid);
                                 framework->release();

                                 if (factory3 == nullptr)
                                     return nullptr;

                                 processFactory = new (std::nothrow) GuardedFactory (factory3);

                                 if (processFactory == nullptr)
                                     factory3->release();

                                 return processFactory; });
}

uint32 PLUGIN_API GuardedFactory::release()
{
    // The count reaches zero only under the lock that hands the factory out: a thread asking for
    // the factory meanwhile has either added its reference before (and this release leaves the
    // factory alone) or finds none and creates a new one after.
    return answerOrFallBack (references.refCount.load(), [this]
                             {
                                 const std::lock_guard<std::mutex> guard (factoryLock);
                                 const auto remaining = --references.refCount;

                                 if (remaining == 0)
                                 {
                                     processFactory = nullptr;
                                     delete this;
                                 }

                                 return remaining; });
}

tresult PLUGIN_API GuardedFactory::queryInterface (const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    if (sameId (iid, FUnknown_iid) || sameId (iid, IPluginFactory_iid) || sameId (iid, IPluginFactory2_iid)
        || sameId (iid, IPluginFactory3_iid))
    {
        *obj = static_cast<IPluginFactory3*> (this);
        addRef();
        return kResultOk;
    }

    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API GuardedFactory::getFactoryInfo (PFactoryInfo* info)
{
    return guardedCall ([&]
                        { return factory->getFactoryInfo (info); });
}

int32 PLUGIN_API GuardedFactory::countClasses()
{
    return answerOrFallBack (0, [&]
                             { return factory->countClasses(); });
}

bool GuardedFactory::hasClass (int32 index)
{
    return index >= 0 && index < countClasses();
}

tresult PLUGIN_API GuardedFactory::getClassInfo (int32 index, PClassInfo* info)
{
    if (! hasClass (index))
        return kInvalidArgument;

    return guardedCall ([&]
                        { return factory->getClassInfo (index, info); });
}

tresult PLUGIN_API GuardedFactory::getClassInfo2 (int32 index, PClassInfo2* info)
{
    if (! hasClass (index))
        return kInvalidArgument;

    return guardedCall ([&]
                        { return factory->getClassInfo2 (index, info); });
}

tresult PLUGIN_API GuardedFactory::getClassInfoUnicode (int32 index, PClassInfoW* info)
{
    if (! hasClass (index))
        return kInvalidArgument;

    return guardedCall ([&]
                        { return factory->getClassInfoUnicode (index, info); });
}

tresult PLUGIN_API GuardedFactory::setHostContext (FUnknown* context)
{
    return guardedCall ([&]
                        { return factory->setHostContext (context); });
}

tresult PLUGIN_API GuardedFactory::createInstance (FIDString cid, FIDString iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    *obj = nullptr;
    const auto isComponent = sameId (cid, componentClass);

    if (! isComponent && ! sameId (cid, controllerClass))
        return guardedCall ([&]
                            { return factory->createInstance (cid, iid, obj); });

    if (iid == nullptr)
        return kInvalidArgument;

    return guardedCall ([&]() -> tresult
                        {
                            void* created = nullptr;
                            const auto result = factory->createInstance (cid, isComponent ? Vst::IComponent_iid : Vst::IEditController_iid, &created);

                            if (result != kResultOk || created == nullptr)
                                return result != kResultOk ? result : kNoInterface;

                            FUnknown* guarded = nullptr;

                            if (isComponent)
                                guarded = static_cast<Vst::IComponent*> (GuardedComponent::wrap (static_cast<Vst::IComponent*> (created)));
                            else
                                guarded = static_cast<Vst::IEditController*> (GuardedController::wrap (static_cast<Vst::IEditController*> (created), controllerClass));

                            if (guarded == nullptr)
                                return kNoInterface;

                            const auto answer = guarded->queryInterface (iid, obj);
                            guarded->release();
                            return answer; });
}
} // namespace OrvaneVst3

//==============================================================================
/** The VST 3 entry point: one factory per process; every later call adds a reference to it. */
extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return OrvaneVst3::GuardedFactory::getProcessFactory();
}
