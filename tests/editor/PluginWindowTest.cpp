// The plug-in window on a real desktop (run under a virtual X server): opened, used and closed as a
// host does it, many times in a row, with and without a menu left open; and left open past the
// new-version check, which asks nothing but the test's own loopback server.

#include "LoopbackServer.h"
#include "NetworkLog.h"
#include "RenderHelpers.h"
#include "TestNetworkSeal.h"
#include "WindowTestSupport.h"

#include <PluginEditor.h>

using namespace WindowTestSupport;

namespace
{
/** Runs the message loop as a host does (sleeping until the next event) for at most a while,
        or until the condition holds. Returns whether it holds. */
bool runMessageLoopUntil (int milliseconds, const std::function<bool()>& condition)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        juce::dispatchNextMessageOnSystemQueue (true);
        juce::Thread::sleep (1);
    }

    return true;
}

void runMessageLoop (int milliseconds)
{
    runMessageLoopUntil (milliseconds, []
                         { return false; });
}

int numDesktopWindows()
{
    return juce::Desktop::getInstance().getNumComponents();
}

int numModalComponents()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}

/** Gives a window on the desktop the input focus, as a user's click on it does, and waits until
    the framework sees it. The framework closes its menus at once in a process that has no focus,
    and a synthetic click on a button gives none; the window of a previous round took the focus
    with it when it went. */
bool focusWindow (juce::Component& window)
{
    return runMessageLoopUntil (30000, [&window]
                                {
        auto* peer = window.getPeer();

        if (peer != nullptr && peer->isFocused() && juce::Process::isForegroundProcess())
            return true;

        window.toFront (true);
        return false; });
}
} // namespace

TEST (PluginWindow, OpensShowsItsPartsOpensTheSettingsMenuAndClosesTwentyTimes)
{
    auto processor = makeProcessor();
    const auto windowsBefore = numDesktopWindows();

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));

        // The host asks for the editor and puts it into a window of its own on the desktop.
        auto* editor = dynamic_cast<OrvaneK77RAudioProcessorEditor*> (processor->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (40 + round * 10, 40);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasCloseButton);
        editor->setVisible (true);

        auto* peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);
        EXPECT_TRUE (runMessageLoopUntil (30000, [editor]
                                          { return editor->isShowing(); }));
        runMessageLoop (60);

        EXPECT_EQ (peer->getBounds().getWidth(), 540);
        EXPECT_EQ (peer->getBounds().getHeight(), 573);
        EXPECT_TRUE (editor->getPanel().isShowing());
        EXPECT_TRUE (editor->getToolbar().isShowing());
        EXPECT_TRUE (editor->getPanel().distributorBar->isShowing());
        EXPECT_FALSE (editor->getAbout().isShowing());
        EXPECT_TRUE (editor->getToolbar().isTimerRunning (TopToolbar::slotButtonsTimer));

        // A click on the settings button opens the menu in a window of its own.
        ASSERT_TRUE (focusWindow (*editor));
        editor->getToolbar().getMenuButton().triggerClick();
        EXPECT_TRUE (runMessageLoopUntil (30000, [editor, windowsBefore]
                                          { return editor->getToolbar().isMenuOpen() && numDesktopWindows() > windowsBefore + 1; }));
        EXPECT_EQ (numModalComponents(), 1);
        runMessageLoop (30);

        // Every other round the menu is dismissed first; else the host closes the window under it.
        if (round % 2 == 0)
        {
            juce::PopupMenu::dismissAllActiveMenus();
            EXPECT_TRUE (runMessageLoopUntil (30000, [editor]
                                              { return ! editor->getToolbar().isMenuOpen(); }));
        }

        processor->editorBeingDeleted (editor);
        delete editor;

        EXPECT_TRUE (runMessageLoopUntil (30000, [windowsBefore]
                                          { return numDesktopWindows() == windowsBefore && numModalComponents() == 0; }));
        runMessageLoop (20);
    }

    EXPECT_EQ (processor->getActiveEditor(), nullptr);
    EXPECT_EQ (numDesktopWindows(), windowsBefore);
}

TEST (PluginWindow, MenuChoiceActsOnlyWhileTheWindowExists)
{
    auto processor = makeProcessor();
    auto* editor = dynamic_cast<OrvaneK77RAudioProcessorEditor*> (processor->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    EXPECT_TRUE (runMessageLoopUntil (30000, [editor]
                                      { return editor->isShowing(); }));

    // The distributor bar's menu, left open when the window goes: closed with it.
    const auto windowsBefore = numDesktopWindows();
    ASSERT_TRUE (focusWindow (*editor));
    editor->getPanel().distributorBar->getMenuButton().triggerClick();
    EXPECT_TRUE (runMessageLoopUntil (30000, [windowsBefore]
                                      { return numDesktopWindows() > windowsBefore; }));
    EXPECT_TRUE (editor->getPanel().distributorBar->isMenuOpen());

    processor->editorBeingDeleted (editor);
    delete editor;
    EXPECT_TRUE (runMessageLoopUntil (30000, []
                                      { return numDesktopWindows() == 0 && numModalComponents() == 0; }));

    // Nothing of the closed window acted: no About box, no setting changed.
    EXPECT_EQ (processor->getOversamplingFactor(), 1);
    EXPECT_EQ (processor->getActiveSlot(), 0);
}

TEST (PluginWindow, OpenPastTheVersionCheckConnectsNowhereButTheLoopbackAddress)
{
    const auto server = LoopbackServer::replying ("<?xml version=\"1.0\"?>\n<versions><orvane_k77r>1.3.0</orvane_k77r></versions>\n");
    auto processor = makeProcessor();
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    // Pointed at the test's server: the window's one request reaches it, and the link shows its answer.
    {
        const TestNetworkSeal::ScopedVersionSite site (server->address ("/").toString (false).toStdString());
        editor.reset (processor->createEditorIfNeeded());
    }

    auto* window = dynamic_cast<OrvaneK77RAudioProcessorEditor*> (editor.get());
    ASSERT_NE (window, nullptr);
    window->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window->setVisible (true);

    auto& link = *window->getPanel().newVersionLink;
    EXPECT_TRUE (runMessageLoopUntil (30000, [&link]
                                      { return link.isVisible(); }));
    EXPECT_EQ (server->connections(), 1);
    EXPECT_EQ (server->lastRequestLine(), "GET /versions.xml HTTP/1.1");
    EXPECT_EQ (link.getButtonText(), "version 1.3.0 available");

    processor->editorBeingDeleted (editor.get());
    editor.reset();

    // Under the programs' seal: a window open past the check's delay makes no request at all.
    const auto loopbackBefore = NetworkLog::loopbackConnections();
    editor.reset (processor->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    auto& panel = dynamic_cast<OrvaneK77RAudioProcessorEditor&> (*editor).getPanel();
    EXPECT_TRUE (runMessageLoopUntil (30000, [&panel]
                                      { return ! panel.isTimerRunning (PXDK77RUI::versionCheckTimer)
                                               && NewVersionCheck::numUnfinishedChecks() == 0; }));
    EXPECT_EQ (NetworkLog::loopbackConnections(), loopbackBefore);
    EXPECT_EQ (server->connections(), 1);

    processor->editorBeingDeleted (editor.get());
    editor.reset();

    // Nothing in the process connected beyond the loopback address or looked a name up.
    EXPECT_GE (NetworkLog::loopbackConnections(), 1);
    EXPECT_EQ (NetworkLog::refusedConnections(), std::vector<std::string>());
    EXPECT_EQ (NetworkLog::refusedLookups(), std::vector<std::string>());
}
