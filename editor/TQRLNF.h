#pragma once

#include "MenuStyle.h"

/** The in-house look-and-feel: the flat menu style of the editor's settings menu (see MenuStyle),
    plus a flat outlined button background and a compact combo box for any button or combo box it
    is given to. Everything else is the framework's V3 look. */
class TQRLNF : public MenuLookAndFeel
{
public:
    TQRLNF();
    ~TQRLNF() override;

    /** A flat fill that shows only while hovered or pressed, inside a thin white outline. */
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;

    /** A filled box with up and down arrows; the arrow button is outlined, or filled when the box
        has the keyboard focus. */
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;

    /** A plain font of at most 10 pixels, 0.85 of the box's height. */
    juce::Font getComboBoxFont (juce::ComboBox& box) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TQRLNF)
};
