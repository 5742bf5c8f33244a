#pragma once

// The VST 3 entry point's factory: the framework's plug-in factory, wrapped so that every audio
// component it creates is a GuardedComponent and every edit controller a GuardedController, and
// so that the process has one of it however many threads ask for it at once. Everything else
// passes through unchanged, and no exception leaves it.

#include "Vst3ObjectBase.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wunused-parameter", "-Wshadow", "-Wextra-semi")
#include <pluginterfaces/base/ipluginbase.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace OrvaneVst3
{
/** The framework's factory, with its audio components and edit controllers wrapped and its class
    information asked only for classes it has. */
class GuardedFactory final : public IPluginFactory3
{
public:
    virtual ~GuardedFactory() = default;

    /** The process's factory, created at the first call; every later call adds a reference to
        the same factory, also when several threads make the first call at once. Null when the
        framework gives none. Once the last reference is released the factory goes, and the next
        call creates it anew. */
    static IPluginFactory* getProcessFactory();

    uint32 PLUGIN_API addRef() override { return references.addReference(); }

    /** The last reference deletes the factory, never while getProcessFactory hands it out. */
    uint32 PLUGIN_API release() override;
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override;

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override;
    int32 PLUGIN_API countClasses() override;

    /** The class information of index 0 to countClasses() - 1; kInvalidArgument for any other
        index (the framework would read past its classes). */
    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override;
    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override;
    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override;
    tresult PLUGIN_API setHostContext (FUnknown* context) override;

    /** The framework's object of that class; an audio component is wrapped in GuardedComponent,
        an edit controller in GuardedController. */
    tresult PLUGIN_API createInstance (FIDString cid, FIDString iid, void** obj) override;

private:
    /** Wraps the framework's factory, taking over the reference passed in. */
    explicit GuardedFactory (IPluginFactory3* framework);

    /** Whether the framework has a class of that index. */
    bool hasClass (int32 index);

    RefCounted<GuardedFactory> references;
    const Held<IPluginFactory3> factory;
    TUID componentClass {}, controllerClass {};
};
} // namespace OrvaneVst3
