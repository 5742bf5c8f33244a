/*
 * Composites each knob from three stacked pictures and rotates only the middle one, by an angle
 * that follows the slider's value linearly. The three sizes differ only in their pictures and side
 * length, which they pass through the shared protected constructor.
 */
#include "Knobs.h"

#include "EditorImages.h"

#include <OrvaneImages.h>

ImageKnob::ImageKnob (int size, juce::Image bottom, juce::Image middle, juce::Image top)
    : TQRSlider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox),
      bottomImage (std::move (bottom)),
      midImage (std::move (middle)),
      topImage (std::move (top))
{
    // This is a default continuous 0 to 1 range that owners replace; getPointerAngle divides by
    // the range's width, so the range has to stay non-empty.
    setRange (0.0, 1.0, 0.0);
    setSize (size, size);
}

ImageKnob::~ImageKnob() = default;

float ImageKnob::getPointerAngle() const
{
    // This is the proportion of the range. For example, a value of 0.25 in 0..1 gives 0.25, and
    // with the default angles that is -2.618 + 5.236 × 0.25 ≈ -1.309 radians.
    const auto proportion = (getValue() - getMinimum()) / (getMaximum() - getMinimum());
    return (float) ((double) startAngle + ((double) endAngle - (double) startAngle) * proportion);
}

void ImageKnob::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();

    auto drawWhole = [&g, width, height] (const juce::Image& image)
    {
        // Scales the whole source picture into the component's bounds, so a picture larger than
        // the component is drawn shrunk to fit.
        g.drawImage (image, 0, 0, width, height, 0, 0, image.getWidth(), image.getHeight());
    };

    g.setColour (juce::Colours::black);
    drawWhole (bottomImage);

    {
        // The saved state limits the rotation to the middle layer, so the top layer is drawn
        // unrotated.
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::rotation (getPointerAngle(), 0.5f * (float) width, 0.5f * (float) height));
        drawWhole (midImage);
    }

    g.setColour (juce::Colours::black);
    drawWhole (topImage);
}

void ImageKnob::resized()
{
    juce::Slider::resized();
}

BigKnob::BigKnob (const juce::String&)
    : ImageKnob (size,
                 EditorImages::load (OrvaneImages::bigKnobBottom_png, OrvaneImages::bigKnobBottom_pngSize),
                 EditorImages::load (OrvaneImages::bigKnobMid_png, OrvaneImages::bigKnobMid_pngSize),
                 EditorImages::load (OrvaneImages::bigKnobTop_png, OrvaneImages::bigKnobTop_pngSize))
{
}

BigKnob::~BigKnob() = default;

MidKnob::MidKnob (const juce::String&)
    : ImageKnob (size,
                 EditorImages::load (OrvaneImages::midKnobBack_png, OrvaneImages::midKnobBack_pngSize),
                 EditorImages::load (OrvaneImages::midKnobMid_png, OrvaneImages::midKnobMid_pngSize),
                 EditorImages::load (OrvaneImages::midKnobTop_png, OrvaneImages::midKnobTop_pngSize))
{
}

MidKnob::~MidKnob() = default;

SmallKnob::SmallKnob (const juce::String&)
    : ImageKnob (size,
                 EditorImages::load (OrvaneImages::smallKnobBack_png, OrvaneImages::smallKnobBack_pngSize),
                 EditorImages::load (OrvaneImages::smallKnobMid_png, OrvaneImages::smallKnobMid_pngSize),
                 EditorImages::load (OrvaneImages::smallKnobTop_png, OrvaneImages::smallKnobTop_pngSize))
{
}

SmallKnob::~SmallKnob() = default;
