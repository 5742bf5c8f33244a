#pragma once

// The VST 3 entry point's factory: the framework's plug-in factory, wrapped so that every audio
// component it creates is a GuardedComponent. Everything else passes through unchanged.

#include "Vst3ObjectBase.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wunused-parameter", "-Wshadow", "-Wextra-semi")
#include <pluginterfaces/base/ipluginbase.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace OrvaneVst3
{
/** The framework's factory, with its audio components wrapped in GuardedComponent. */
class GuardedFactory final : public IPluginFactory3
{
public:
    /** Wraps the framework's factory, taking over the reference passed in. */
    explicit GuardedFactory (IPluginFactory3* framework);
    virtual ~GuardedFactory();

    /** The process's factory, created at the first call; every later call adds a reference to
        the same factory. Null when the framework gives none. */
    static IPluginFactory* getProcessFactory();

    uint32 PLUGIN_API addRef() override { return references.addReference(); }
    uint32 PLUGIN_API release() override { return references.releaseReference (this); }
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override;

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override { return factory->getFactoryInfo (info); }
    int32 PLUGIN_API countClasses() override { return factory->countClasses(); }
    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override { return factory->getClassInfo (index, info); }
    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override { return factory->getClassInfo2 (index, info); }
    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override { return factory->getClassInfoUnicode (index, info); }
    tresult PLUGIN_API setHostContext (FUnknown* context) override { return factory->setHostContext (context); }

    /** The framework's object of that class; an audio component is wrapped. */
    tresult PLUGIN_API createInstance (FIDString cid, FIDString iid, void** obj) override;

private:
    RefCounted<GuardedFactory> references;
    IPluginFactory3* const factory;
    TUID componentClass {};
};
} // namespace OrvaneVst3
