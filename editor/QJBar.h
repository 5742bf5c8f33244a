#pragma once

#include "ExternalOpener.h"
#include "MenuStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The distributor bar: a black 24-pixel strip along the bottom of the window, with the
    distributor's logo at the left (opens the distributor's web site) and a menu button at the
    right, whose menu opens the user manual or one of four web pages.

    The menu is shown asynchronously, attached to the menu button, and acts on the chosen item
    when it closes, provided the bar still exists then. Everything it opens goes through an
    ExternalOpener. */
class QJBar : public juce::Component,
              public juce::Button::Listener
{
public:
    /** The bar's own look-and-feel for its menu: the shared flat menu style. */
    class LNF : public MenuLookAndFeel
    {
    };

    /** Result codes of the menu's entries (0 is a dismissed menu). */
    enum MenuItem
    {
        openManualItem = 1,
        productInfoItem = 2,
        downloadUpdatesItem = 3,
        distributorSiteItem = 4,
        makerSiteItem = 5
    };

    /** A bar that opens through the desktop and finds the manual in the standard places;
        600 x 24 pixels until its owner sets its bounds. */
    QJBar();

    /** A bar that opens through the given opener (which must outlive it) and looks for the
        manual below the given folders, in order. */
    QJBar (ExternalOpener& opener, juce::Array<juce::File> manualSearchFolders);

    ~QJBar() override;

    /** Fills the bar with black. */
    void paint (juce::Graphics& g) override;

    /** The logo flush left (114 x 24), the menu button flush right (24 x 24). */
    void resized() override;

    /** The logo opens the distributor's site; the menu button shows the menu. */
    void buttonClicked (juce::Button* button) override;

    /** The menu's entries, drawn with the given look-and-feel (may be null). */
    static juce::PopupMenu buildMenu (juce::LookAndFeel* lookAndFeel);

    /** Carries out a menu choice; 0 (dismissed) and unknown ids do nothing. */
    void menuItemChosen (int itemId);

    /** The web address an entry opens, or an empty address for the manual and unknown ids. */
    static juce::URL addressFor (int itemId);

    /** The distributor logo button. */
    juce::ImageButton& getLogoButton() noexcept { return *logoButton; }
    /** The menu button. */
    juce::ImageButton& getMenuButton() noexcept { return *menuButton; }
    /** Whether the bar's menu is open. */
    bool isMenuOpen() const noexcept { return menuOpen; }
    /** The look-and-feel the menu is drawn with. */
    LNF& getMenuLookAndFeel() noexcept { return *menuLookAndFeel; }

    static constexpr int barHeight = 24;  ///< the bar's height in pixels
    static constexpr int logoWidth = 114; ///< the logo button's width in pixels

private:
    void showMenu();

    std::unique_ptr<LNF> menuLookAndFeel;
    std::unique_ptr<juce::ImageButton> logoButton;
    std::unique_ptr<juce::ImageButton> menuButton;

    ExternalOpener& opener;
    juce::Array<juce::File> manualFolders;
    bool menuOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QJBar)
};
