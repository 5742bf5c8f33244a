// The plug-in window through the built plug-ins, as hosts open it on a desktop (run under a
// virtual X server): the VST 3 through the framework's own VST 3 hosting, the VST 2 through its
// entry point, embedded in an X window of the test's own. This program does not link the
// plug-in's code; it only knows the files. The editors inside the plug-ins stay on this machine:
// their new-version checks are off (TestNetworkSeal.h) or ask the test's own loopback server, and
// nothing else in the process connects anywhere (NetworkLog.h).

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/fst/fst.h>

#include "NetworkLog.h"
#include "TestNetworkSeal.h"
#include "XScreen.h"
#include "editor/LoopbackServer.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <memory>
#include <optional>

namespace
{
juce::File vst3Bundle()
{
    // ORVANE_VST3_BINARY is <bundle>/Contents/x86_64-linux/<name>.so
    return juce::File (ORVANE_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

constexpr int editorWidth = 540;
constexpr int editorHeight = 573;

/** Runs the host's event loop until the condition holds or the time is up. */
bool runUntil (int milliseconds, const std::function<bool()>& condition)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}

/** A message thread for the whole program, as a host has. */
struct EditorHost : testing::Test
{
    static void SetUpTestSuite() { initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { initialiser.reset(); }

    static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};

std::unique_ptr<juce::ScopedJuceInitialiser_GUI> EditorHost::initialiser;

std::unique_ptr<juce::AudioPluginInstance> loadVst3()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, vst3Bundle().getFullPathName());

    if (descriptions.isEmpty())
        return {};

    juce::String error;
    auto instance = format.createInstanceFromDescription (*descriptions[0], 48000.0, 512, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}
} // namespace

TEST_F (EditorHost, Vst3EditorOpensInAWindowFollowsTheHostAndCloses)
{
    auto instance = loadVst3();
    ASSERT_NE (instance, nullptr) << "no plug-in in " << vst3Bundle().getFullPathName();
    ASSERT_TRUE (instance->hasEditor());
    instance->prepareToPlay (48000.0, 512);

    XScreen screen;
    ASSERT_TRUE (screen.isOpen());

    const auto grab = [&screen] (juce::Rectangle<int> area)
    { return screen.grab (area.getX(), area.getY(), area.getWidth(), area.getHeight()); };

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));

        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), editorWidth);
        EXPECT_EQ (editor->getHeight(), editorHeight);

        editor->setTopLeftPosition (60, 60);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        ASSERT_TRUE (runUntil (5000, [&]
                               { return editor->isShowing(); }));

        // The plug-in's view paints into the host's window: the ratio knob's area (below the
        // 24-pixel toolbar) shows the knob's many shades once the plug-in has drawn.
        const auto origin = editor->getScreenPosition();
        const auto ratioKnob = juce::Rectangle<int> (390, 24 + 88, 120, 120) + origin;
        EXPECT_TRUE (runUntil (5000, [&]
                               { return distinctColours (grab (ratioKnob)) > 50; }))
            << "the plug-in drew nothing";
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        const auto before = grab (ratioKnob);

        // The host turns Ratio (6) to its other end; the knob's pointer follows within a refresh.
        auto* ratio = instance->getParameters()[6];
        ratio->setValueNotifyingHost (ratio->getValue() < 0.5f ? 1.0f : 0.0f);
        EXPECT_TRUE (runUntil (3000, [&]
                               { return differingPixels (before, grab (ratioKnob)) > 200; }))
            << "the knob did not follow the host's change";

        // Elsewhere on the faceplate nothing moves (the meter and knobs that did not change).
        const auto thresholdKnob = juce::Rectangle<int> (414, 24 + 244, 72, 72) + origin;
        const auto still = grab (thresholdKnob);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        EXPECT_EQ (differingPixels (still, grab (thresholdKnob)), 0);

        // The host closes the window.
        instance->editorBeingDeleted (editor.get());
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        EXPECT_EQ (instance->getActiveEditor(), nullptr);
    }

    instance->releaseResources();
    instance.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

TEST_F (EditorHost, Vst3EditorOpenPastTheVersionCheckConnectsNowhereButTheLoopbackAddress)
{
    const auto server = LoopbackServer::replying ("<?xml version=\"1.0\"?>\n<versions><orvane_k77r>1.3.0</orvane_k77r></versions>\n");
    auto instance = loadVst3();
    ASSERT_NE (instance, nullptr) << "no plug-in in " << vst3Bundle().getFullPathName();
    instance->prepareToPlay (48000.0, 512);

    std::unique_ptr<juce::AudioProcessorEditor> editor;

    {
        // The plug-in's editor reads the variable of this process when it is made.
        const TestNetworkSeal::ScopedVersionSite site (server->address ("/").toString (false).toStdString());
        editor.reset (instance->createEditorIfNeeded());
    }

    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);

    // A second after the window opens, the check's one request reaches the test's server.
    EXPECT_TRUE (runUntil (30000, [&]
                           { return server->connections() == 1 && server->lastRequestLine().isNotEmpty(); }));
    EXPECT_EQ (server->lastRequestLine(), "GET /versions.xml HTTP/1.1");

    // Time for the answer to reach the editor and for any other request to be made.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
    EXPECT_EQ (server->connections(), 1);

    instance->editorBeingDeleted (editor.get());
    editor.reset();

    // Under the program's seal: a window open well past the check's delay (a second) makes no
    // request at all. Without the seal it would look up the maker's site, which the log refuses.
    const auto loopbackBefore = NetworkLog::loopbackConnections();
    editor.reset (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (3000);
    EXPECT_EQ (NetworkLog::loopbackConnections(), loopbackBefore);
    EXPECT_EQ (NetworkLog::refusedLookups(), std::vector<std::string>());
    EXPECT_EQ (server->connections(), 1);

    instance->editorBeingDeleted (editor.get());
    editor.reset();
    instance->releaseResources();
    instance.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_GE (NetworkLog::loopbackConnections(), 1);
    EXPECT_EQ (NetworkLog::refusedConnections(), std::vector<std::string>());
    EXPECT_EQ (NetworkLog::refusedLookups(), std::vector<std::string>());
}

//==============================================================================
namespace
{
t_fstPtrInt hostCallback (AEffect*, int opcode, int, t_fstPtrInt, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

using EntryPoint = AEffect* (*) (AEffectDispatcherProc);

} // namespace

TEST (Vst2EditorHost, EditorFlagRectangleAndWindowOpenAndClose)
{
    auto* library = dlopen (ORVANE_VST2_BINARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();

    auto entry = reinterpret_cast<EntryPoint> (dlsym (library, "VSTPluginMain"));
    ASSERT_NE (entry, nullptr);

    auto* effect = entry (hostCallback);
    ASSERT_NE (effect, nullptr);
    EXPECT_NE (effect->flags & effFlagsHasEditor, 0) << "the editor flag";

    effect->dispatcher (effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher (effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    effect->dispatcher (effect, effSetBlockSize, 0, 512, nullptr, 0.0f);
    effect->dispatcher (effect, effMainsChanged, 0, 1, nullptr, 0.0f);

    // The first editor's new-version check asks the test's server; the later ones are sealed off.
    const auto server = LoopbackServer::replying ("<?xml version=\"1.0\"?>\n<versions><orvane_k77r>1.2.0</orvane_k77r></versions>\n");
    std::optional<TestNetworkSeal::ScopedVersionSite> site;
    site.emplace (server->address ("/").toString (false).toStdString());

    ERect* rect = nullptr;
    effect->dispatcher (effect, effEditGetRect, 0, 0, &rect, 0.0f);
    ASSERT_NE (rect, nullptr);
    EXPECT_EQ (rect->top, 0);
    EXPECT_EQ (rect->left, 0);
    EXPECT_EQ (rect->bottom, editorHeight);
    EXPECT_EQ (rect->right, editorWidth);

    XScreen screen;
    ASSERT_TRUE (screen.isOpen());

    // The host's window, which the plug-in's view goes into.
    const auto hostWindow = screen.createHostWindow (80, 80, editorWidth, editorHeight);

    const auto idle = [&] (int milliseconds, const std::function<bool()>& condition)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

        while (! condition() && juce::Time::getMillisecondCounter() < end)
        {
            effect->dispatcher (effect, effEditIdle, 0, 0, nullptr, 0.0f);
            juce::Thread::sleep (10);
        }

        return condition();
    };

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));

        EXPECT_EQ (effect->dispatcher (effect, effEditOpen, 0, 0, reinterpret_cast<void*> (hostWindow), 0.0f), 1);
        site.reset();

        // The plug-in's view becomes a child of the host's window, at the editor's size.
        EXPECT_TRUE (idle (5000, [&]
                           { return ! screen.childrenOf (hostWindow).empty(); }));
        const auto children = screen.childrenOf (hostWindow);
        ASSERT_EQ (children.size(), 1u);

        XScreen::Geometry view;
        EXPECT_TRUE (idle (5000, [&]
                           {
                               view = screen.geometryOf (children[0]);
                               return view.viewable && view.width == editorWidth; }));
        EXPECT_EQ (view.width, editorWidth);
        EXPECT_EQ (view.height, editorHeight);

        // It draws: the ratio knob's area shows the knob's many shades.
        EXPECT_TRUE (idle (5000, [&]
                           { return distinctColours (screen.grab (80 + 390, 80 + 24 + 88, 120, 120)) > 50; }));

        // Open past the check's delay, the first editor asks the test's server.
        if (round == 0)
        {
            EXPECT_TRUE (idle (30000, [&]
                               { return server->connections() == 1 && server->lastRequestLine().isNotEmpty(); }));
        }

        effect->dispatcher (effect, effEditClose, 0, 0, nullptr, 0.0f);
        EXPECT_TRUE (idle (3000, [&]
                           { return screen.childrenOf (hostWindow).empty(); }));
    }

    effect->dispatcher (effect, effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher (effect, effClose, 0, 0, nullptr, 0.0f);

    screen.destroyWindow (hostWindow);

    EXPECT_EQ (server->connections(), 1);
    EXPECT_EQ (server->lastRequestLine(), "GET /versions.xml HTTP/1.1");
    EXPECT_EQ (NetworkLog::refusedConnections(), std::vector<std::string>());
    EXPECT_EQ (NetworkLog::refusedLookups(), std::vector<std::string>());
}
