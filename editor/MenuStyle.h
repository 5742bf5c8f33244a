#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The flat popup-menu style that the in-house look-and-feel and the distributor bar's
    look-and-feel share: a light rounded panel on a transparent window, black items, a blue-grey
    gradient under the highlighted item, etched separators. One implementation, called by both
    look-and-feel classes. */
namespace MenuStyle
{
    constexpr juce::uint32 panelColour = 0xfffcfcfc;             ///< the menu's rounded panel
    constexpr float panelCornerRadius = 5.0f;                    ///< corner radius of the panel
    constexpr juce::uint32 windowColour = 0x00000000;            ///< the menu window outside the panel
    constexpr juce::uint32 highlightColour = 0xff626c77;         ///< base colour of the highlight
    constexpr juce::uint32 separatorShadeColour = 0x33000000;    ///< the separator's dark row
    constexpr juce::uint32 separatorLightColour = 0x66ffffff;    ///< the separator's light row below
    constexpr float inactiveOpacity = 0.3f;                      ///< text, tick and arrow of disabled items

    /** Puts the menu's window and highlight colours into a look-and-feel's colour table. */
    void setColours (juce::LookAndFeel& lookAndFeel);

    /** Fills the menu's rounded panel over (0, 0, width, height). */
    void drawBackground (juce::Graphics& g, int width, int height);

    /** Draws one menu item or separator into area, with the look-and-feel's colours, popup-menu
        font and tick shape. */
    void drawItem (juce::LookAndFeel_V2& lookAndFeel, juce::Graphics& g, const juce::Rectangle<int>& area,
                   bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                   const juce::String& text, const juce::String& shortcutKeyText,
                   const juce::Drawable* icon, const juce::Colour* textColour);
}
