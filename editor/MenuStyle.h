#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The flat popup-menu style that the in-house look-and-feel and the distributor bar's
    look-and-feel share: a light rounded panel on a transparent window, black items, a blue-grey
    gradient under the highlighted item, etched separators. One implementation, MenuLookAndFeel,
    which both look-and-feel classes build on. */
namespace MenuStyle
{
    constexpr juce::uint32 panelColour = 0xfffcfcfc;             ///< the menu's rounded panel
    constexpr float panelCornerRadius = 5.0f;                    ///< corner radius of the panel
    constexpr juce::uint32 windowColour = 0x00000000;            ///< the menu window outside the panel
    constexpr juce::uint32 highlightColour = 0xff626c77;         ///< base colour of the highlight
    constexpr juce::uint32 separatorShadeColour = 0x33000000;    ///< the separator's dark row
    constexpr juce::uint32 separatorLightColour = 0x66ffffff;    ///< the separator's light row below
    constexpr float inactiveOpacity = 0.3f;                      ///< text, tick and arrow of disabled items
}

/** The look-and-feel base of every menu in the shared style: puts the window and highlight colours
    into its colour table and draws the panel and the items. */
class MenuLookAndFeel : public juce::LookAndFeel_V3
{
public:
    /** Sets the menu colours in the colour table. */
    MenuLookAndFeel();
    ~MenuLookAndFeel() override;

    /** The menu's rounded light panel over (0, 0, width, height). */
    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;

    /** One menu item or separator, with this look-and-feel's colours, popup-menu font and tick
        shape. */
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuLookAndFeel)
};
