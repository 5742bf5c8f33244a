/*
 * Paints the meter in three layers: the background image, the two indicator lines and the glass
 * overlay, with each image stretched to the component's size.
 */
#include "VertMeter.h"

#include "EditorImages.h"

#include <OrvaneImages.h>

VertMeter::VertMeter()
    : lastUpdateMs (juce::Time::getMillisecondCounter()),
      overlayImage (EditorImages::load (OrvaneImages::meterOverlay_png, OrvaneImages::meterOverlay_pngSize)),
      backgroundImage (EditorImages::load (OrvaneImages::meterBack_png, OrvaneImages::meterBack_pngSize))
{
    setSize (width, height);
}

VertMeter::~VertMeter() = default;

void VertMeter::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.setColour (juce::Colours::black);
    g.drawImage (backgroundImage, 0, 0, w, h, 0, 0, backgroundImage.getWidth(), backgroundImage.getHeight());

    // At 252 pixels, position 0.5 puts the lower line on row 126 and position 1 puts it on row
    // 12.6.
    const auto y = indicatorY (indicatorPosition, (float) h);

    g.setColour (juce::Colour (upperLineColour));
    // The upper line sits one pixel above the lower one, making the two-line indicator.
    g.drawLine (lineLeft, y - 1.0f, lineRight, y - 1.0f, 1.0f);
    g.setColour (juce::Colour (lowerLineColour));
    g.drawLine (lineLeft, y, lineRight, y, 1.0f);

    g.setColour (juce::Colours::black);
    g.drawImage (overlayImage, 0, 0, w, h, 0, 0, overlayImage.getWidth(), overlayImage.getHeight());
}

void VertMeter::resized()
{
}
