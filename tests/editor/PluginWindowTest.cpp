// The plug-in window on a real desktop (run under a virtual X server): opened, used and closed as a
// host does it, many times in a row, with and without a menu left open.

#include "RenderHelpers.h"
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
        EXPECT_TRUE (runMessageLoopUntil (3000, [editor]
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
        editor->getToolbar().getMenuButton().triggerClick();
        EXPECT_TRUE (runMessageLoopUntil (3000, [editor, windowsBefore]
                                          { return editor->getToolbar().isMenuOpen() && numDesktopWindows() > windowsBefore + 1; }));
        EXPECT_EQ (numModalComponents(), 1);
        runMessageLoop (30);

        // Every other round the menu is dismissed first; else the host closes the window under it.
        if (round % 2 == 0)
        {
            juce::PopupMenu::dismissAllActiveMenus();
            EXPECT_TRUE (runMessageLoopUntil (3000, [editor]
                                              { return ! editor->getToolbar().isMenuOpen(); }));
        }

        processor->editorBeingDeleted (editor);
        delete editor;

        EXPECT_TRUE (runMessageLoopUntil (3000, [windowsBefore]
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
    EXPECT_TRUE (runMessageLoopUntil (3000, [editor]
                                      { return editor->isShowing(); }));

    // The distributor bar's menu, left open when the window goes: closed with it.
    const auto windowsBefore = numDesktopWindows();
    editor->getPanel().distributorBar->getMenuButton().triggerClick();
    EXPECT_TRUE (runMessageLoopUntil (3000, [windowsBefore]
                                      { return numDesktopWindows() > windowsBefore; }));
    EXPECT_TRUE (editor->getPanel().distributorBar->isMenuOpen());

    processor->editorBeingDeleted (editor);
    delete editor;
    EXPECT_TRUE (runMessageLoopUntil (3000, []
                                      { return numDesktopWindows() == 0 && numModalComponents() == 0; }));

    // Nothing of the closed window acted: no About box, no setting changed.
    EXPECT_EQ (processor->getOversamplingFactor(), 1);
    EXPECT_EQ (processor->getActiveSlot(), 0);
}
