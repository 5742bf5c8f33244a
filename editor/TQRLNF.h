#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The in-house look-and-feel: the flat menu style of the editor's settings menu (see MenuStyle),
    plus a flat outlined button background and a compact combo box for any button or combo box it
    is given to. Everything else is the framework's V3 look. */
class TQRLNF : public juce::LookAndFeel_V3
{
public:
    /** Sets the menu colours in the colour table. */
    TQRLNF();
    ~TQRLNF() override;

    /** A flat fill that shows only while hovered or pressed, inside a thin white outline. */
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;

    /** The menu's rounded light panel. */
    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;

    /** One menu item or separator in the shared menu style. */
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

    /** A filled box with up and down arrows; the arrow button is outlined, or filled when the box
        has the keyboard focus. */
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;

    /** A plain font of at most 10 pixels, 0.85 of the box's height. */
    juce::Font getComboBoxFont (juce::ComboBox& box) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TQRLNF)
};
