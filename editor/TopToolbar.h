#pragma once

#include "DialogListener.h"
#include "TQRLNF.h"

#include <juce_gui_basics/juce_gui_basics.h>

class OrvaneK77RAudioProcessor;

/** The toolbar: a black 540 x 24 strip along the top of the plug-in window with the A and B
    buttons (which slot is in use), one copy button (the slot in use over the other one) and, at
    the right edge, the settings button, whose menu holds the About box, the input calibration, the
    oversampling factor, the user defaults for both and the external side-chain switch.

    Everything goes through the processor's thread-safe operations. The menu is shown
    asynchronously, attached to the settings button, and acts on the chosen entry when it closes,
    with the values read when it opened, provided the toolbar still exists then. */
class TopToolbar : public juce::Component,
                   public juce::MultiTimer,
                   public juce::Button::Listener
{
public:
    /** Result codes of the settings menu (0 is a dismissed menu). */
    enum MenuItem
    {
        aboutItem = 1,
        firstCalibrationItem = 2, ///< -12 dBFS, i.e. 16 dBu at 0 dBFS
        lastCalibrationItem = 10, ///< -20 dBFS, i.e. 24 dBu at 0 dBFS
        saveCalibrationItem = 11,
        firstOversamplingItem = 12, ///< Off
        lastOversamplingItem = 16, ///< 16x
        saveOversamplingItem = 17,
        externalSideChainItem = 18
    };

    /** What the menu shows, read when it opens. */
    struct MenuState
    {
        int calibrationNow = 22; ///< calibration of the slot in use, whole dBu (-100 for no gain)
        int calibrationMark = 22; ///< the user's default calibration, whole dBu
        int factorNow = 1; ///< the oversampling factor in use
        int factorMark = 1; ///< the user's default factor
        bool sideChainOn = true; ///< the external side-chain switch of the slot in use
    };

    /** The timer refreshing the slot buttons. */
    static constexpr int slotButtonsTimer = 0;
    static constexpr int slotButtonsIntervalMs = 500; ///< its interval

    static constexpr int toolbarWidth = 540; ///< the toolbar's width in pixels
    static constexpr int toolbarHeight = 24; ///< its height, and each button's side

    /** A toolbar working on the processor (which must outlive it). */
    explicit TopToolbar (OrvaneK77RAudioProcessor* processor);

    /** Dismisses the settings menu if it is open. */
    ~TopToolbar() override;

    /** Refreshes the slot buttons and runs their timer while visible; stops it while hidden. */
    void visibilityChanged() override;

    /** Fills the toolbar with black. */
    void paint (juce::Graphics& g) override;

    /** A, copy and B from the left edge (both copy buttons share one place), settings at the right. */
    void resized() override;

    /** The slot buttons' refresh. */
    void timerCallback (int timerId) override;

    /** Selects a slot, copies it, or shows the settings menu. */
    void buttonClicked (juce::Button* button) override;

    /** Lights the button of the slot in use and shows the copy button pointing away from it. */
    void updateSlotButtons();

    /** The menu's values now: the calibration and switch of the slot in use, the factor and the
        user's defaults. */
    MenuState readMenuState() const;

    /** The settings menu for these values, drawn with the given look-and-feel (may be null; its
        submenus draw with the top menu's). */
    static juce::PopupMenu buildMenu (const MenuState& state, juce::LookAndFeel* lookAndFeel);

    /** Carries out a menu choice with the values the menu was built from; 0 (dismissed) and
        unknown ids do nothing. */
    void menuItemChosen (int itemId, const MenuState& state);

    /** The calibration in dBu at 0 dBFS that a calibration entry sets. */
    static int calibrationForItem (int itemId) noexcept { return itemId + 14; }

    /** The oversampling factor an oversampling entry sets (1, 2, 4, 8, 16). */
    static int factorForItem (int itemId) noexcept { return 1 << (itemId - firstOversamplingItem); }

    /** Whether the settings menu is open. */
    bool isMenuOpen() const noexcept { return menuOpen; }

    /** The window that shows the About box; null until the window sets it. */
    DialogListener* dialogListener = nullptr;

    juce::ImageButton& getMenuButton() noexcept { return *menuButton; } ///< settings
    juce::ImageButton& getSlotAButton() noexcept { return *slotAButton; } ///< selects A
    juce::ImageButton& getCopyToBButton() noexcept { return *copyToBButton; } ///< copies A over B
    juce::ImageButton& getSlotBButton() noexcept { return *slotBButton; } ///< selects B
    juce::ImageButton& getCopyToAButton() noexcept { return *copyToAButton; } ///< copies B over A
    TQRLNF& getMenuLookAndFeel() noexcept { return menuLookAndFeel; } ///< the menu's look

private:
    void showMenu();

    OrvaneK77RAudioProcessor* processor;
    TQRLNF menuLookAndFeel;
    std::unique_ptr<juce::ImageButton> menuButton;
    std::unique_ptr<juce::ImageButton> slotAButton;
    std::unique_ptr<juce::ImageButton> copyToBButton;
    std::unique_ptr<juce::ImageButton> slotBButton;
    std::unique_ptr<juce::ImageButton> copyToAButton;
    bool menuOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopToolbar)
};
