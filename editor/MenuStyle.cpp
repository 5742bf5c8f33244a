/*
 * Draws the shared menu style: the rounded panel behind the menu, and each item as either a
 * two-row etched separator or a row with an optional highlight gradient, an icon or tick, a
 * submenu arrow, left-aligned text and a smaller right-aligned shortcut. Colours come from the
 * MenuStyle constants and this look-and-feel's colour table, so changing
 * highlightedBackgroundColourId also changes the gradient.
 */
#include "MenuStyle.h"

using namespace MenuStyle;

namespace
{
    void drawSeparator (juce::Graphics& g, const juce::Rectangle<int>& area)
    {
        auto r = area.reduced (2, 0);
        // Places the two rows at the vertical middle. For a 10-pixel separator, 4 rows are
        // removed, so the dark row sits at 4 and the light row at 5.
        r.removeFromTop (r.getHeight() / 2 - 1);

        g.setColour (juce::Colour (separatorShadeColour));
        g.fillRect (r.removeFromTop (1));
        g.setColour (juce::Colour (separatorLightColour));
        g.fillRect (r.removeFromTop (1));
    }

    void drawHighlight (juce::LookAndFeel& lookAndFeel, juce::Graphics& g,
                        const juce::Rectangle<int>& area, const juce::Rectangle<int>& textArea)
    {
        const auto base = lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId);

        // The gradient runs from a brighter shade at the inset text area's top to the base colour
        // at its bottom, while the fill covers the whole item.
        g.setGradientFill (juce::ColourGradient (base.brighter(), 0.0f, (float) textArea.getY(),
                                                 base, 0.0f, (float) textArea.getBottom(), false));
        g.fillRect (area);

        // An etched top edge; the item below the highlight needs no bottom edge of its own.
        g.setColour (base.darker());
        g.setOpacity (0.5f);
        g.fillRect (0, area.getY(), area.getWidth(), 1);
    }
} // namespace

MenuLookAndFeel::MenuLookAndFeel()
{
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (windowColour));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (highlightColour));
}

MenuLookAndFeel::~MenuLookAndFeel() = default;

void MenuLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (juce::Colour (panelColour));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, panelCornerRadius);
}

void MenuLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                         bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                         const juce::String& text, const juce::String& shortcutKeyText,
                                         const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        drawSeparator (g, area);
        return;
    }

    const auto textColourToUse = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);

    if (isHighlighted)
    {
        drawHighlight (*this, g, area, r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColourToUse);
    }

    if (! isActive)
        g.setOpacity (inactiveOpacity);

    auto font = getPopupMenuFont();
    // Caps the font so that a line fits the item: a 26-pixel item allows a font of at most 20
    // pixels.
    const auto maxFontHeight = (float) area.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // The icon column is 1.25 times the inset height, capped by the width, then inset by 3. For
    // example, a 24-pixel inset row gives a 30-pixel column.
    const auto iconArea = r.removeFromLeft (juce::jmin (r.getHeight() * 5 / 4, r.getWidth())).reduced (3).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea, true));
    }

    if (hasSubMenu)
    {
        const auto arrowHeight = 0.6f * getPopupMenuFont().getAscent();
        // The arrow's column is cut from the right edge, so the text cannot run under it.
        const auto x = (float) r.removeFromRight ((int) arrowHeight).getX();
        const auto halfHeight = (float) r.getCentreY();

        juce::Path arrow;
        arrow.addTriangle (x, halfHeight - arrowHeight * 0.5f,
                           x, halfHeight + arrowHeight * 0.5f,
                           x + arrowHeight * 0.6f, halfHeight);
        g.fillPath (arrow);
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (shortcutFont.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        // The shortcut uses the same rectangle as the text, right-justified.
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}
