/*
 * Draws buttons and combo boxes flat, from the component's own state and colours on each call; the
 * look-and-feel keeps no state between calls.
 */
#include "TQRLNF.h"

TQRLNF::TQRLNF() = default;

TQRLNF::~TQRLNF() = default;

void TQRLNF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                   bool isMouseOverButton, bool isButtonDown)
{
    // Focus outranks disabled here, so a focused but disabled button still gets the 0.6 outline.
    const auto outlineAlpha = button.hasKeyboardFocus (true) ? 0.6f : (! button.isEnabled() ? 0.1f : 0.5f);
    // When neither hovered nor pressed the fill alpha is zero, so only the outline shows.
    const auto fillAlpha = isButtonDown ? 0.5f : (isMouseOverButton ? 0.8f : 0.0f);

    const auto width = button.getWidth();
    const auto height = button.getHeight();

    // An empty button draws nothing at all.
    if (width < 1 || height < 1)
        return;

    g.setColour (backgroundColour.withMultipliedAlpha (fillAlpha));
    g.fillRect (0, 0, width, height);

    g.setColour (juce::Colours::white.withMultipliedAlpha (outlineAlpha));
    g.drawRect (0, 0, width, height, 1);
}

void TQRLNF::drawComboBox (juce::Graphics& g, int, int, bool, int buttonX, int buttonY, int buttonW, int buttonH,
                           juce::ComboBox& box)
{
    g.fillAll (box.findColour (juce::ComboBox::backgroundColourId));

    // false asks about the box itself, not a focused child; an unfocused or disabled box gets a
    // 2-pixel outline instead of a fill.
    if (box.isEnabled() && box.hasKeyboardFocus (false))
    {
        g.setColour (box.findColour (juce::ComboBox::buttonColourId));
        g.fillRect (buttonX, buttonY, buttonW, buttonH);
    }
    else
    {
        g.setColour (box.findColour (juce::ComboBox::outlineColourId));
        g.drawRect (buttonX, buttonY, buttonW, buttonH, 2);
    }

    const auto x = (float) buttonX;
    const auto y = (float) buttonY;
    const auto w = (float) buttonW;
    const auto h = (float) buttonH;

    juce::Path arrows;
    // The up triangle spans 0.25 to 0.45 of the button's height and the down one 0.55 to 0.75; for
    // a 20-pixel button the tips sit at rows 5 and 15 below buttonY.
    arrows.addTriangle (x + 0.5f * w, y + (0.45f - 0.2f) * h, x + 0.7f * w, y + 0.45f * h, x + 0.3f * w, y + 0.45f * h);
    arrows.addTriangle (x + 0.5f * w, y + (0.55f + 0.2f) * h, x + 0.7f * w, y + 0.55f * h, x + 0.3f * w, y + 0.55f * h);

    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withMultipliedAlpha (box.isEnabled() ? 1.0f : 0.3f));
    g.fillPath (arrows);
}

juce::Font TQRLNF::getComboBoxFont (juce::ComboBox& box)
{
    // A 10-pixel box gets 8.5; any box taller than about 11.8 pixels is capped at 10.
    return juce::Font (juce::jmin (10.0f, (float) box.getHeight() * 0.85f));
}
