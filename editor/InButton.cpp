/*
 * Builds the IN toggle from two pictures loaded once at construction, and paints the one chosen by
 * the toggle state, fitted and centred in the component.
 */
#include "InButton.h"

#include "EditorImages.h"

#include <OrvaneImages.h>

InButton::InButton()
    : TQRButton ({})
{
    defaultToggleState = false;
    setClickingTogglesState (true);
    offImage = EditorImages::load (OrvaneImages::btnOff_png, OrvaneImages::btnOff_pngSize);
    onImage = EditorImages::load (OrvaneImages::btnOn_png, OrvaneImages::btnOn_pngSize);
    setSize (width, height);
}

InButton::~InButton() = default;

void InButton::resized()
{
}

void InButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto& image = getToggleState() ? offImage : onImage;

    // An invalid image leaves the button unpainted.
    if (! image.isValid())
        return;

    g.setOpacity (1.0f);
    g.drawImageWithin (image, 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::centred);
}
