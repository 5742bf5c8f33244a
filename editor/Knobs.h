#pragma once

#include "TQRSlider.h"

/** The image-composited rotary knob shared by the three knob sizes.

    A knob is three square pictures of twice the component's size: a fixed bottom layer (the
    knob's shadow and skirt), a middle layer (the cap with its pointer) turned about the centre by
    the value's angle, and a fixed top layer (the light falling on the cap). The angle runs linearly
    from startAngle at the range minimum to endAngle at the maximum, positive angles clockwise;
    the slider's skew plays no part. The owner sets range, interval, angles and drag sensitivity;
    the range must not be empty. */
class ImageKnob : public TQRSlider
{
public:
    ~ImageKnob() override;

    /** Draws the bottom layer, the middle layer turned by getPointerAngle(), then the top layer. */
    void paint (juce::Graphics& g) override;

    /** Only lays out the framework slider's own parts. */
    void resized() override;

    /** The middle layer's rotation in radians for the current value, clockwise from its drawn
        orientation. */
    float getPointerAngle() const;

protected:
    /** Builds a knob of size x size pixels from its three layers. */
    ImageKnob (int size, juce::Image bottom, juce::Image middle, juce::Image top);

    juce::Image bottomImage;
    juce::Image midImage;

public:
    /** Rotation of the middle layer at the range minimum, in radians (about -150 degrees). */
    float startAngle = -2.618f;
    /** Rotation of the middle layer at the range maximum, in radians (about +150 degrees). */
    float endAngle = 2.618f;

protected:
    juce::Image topImage;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageKnob)
};

/** The large knob, 120 x 120 pixels (Ratio, Limit Level and both Recovery controls). */
class BigKnob : public ImageKnob
{
public:
    /** The name is not used: the component keeps an empty name. */
    explicit BigKnob (const juce::String& name = {});
    ~BigKnob() override;

    static constexpr int size = 120; ///< component width and height in pixels
};

/** The middle knob, 72 x 72 pixels (Gain and Threshold). */
class MidKnob : public ImageKnob
{
public:
    /** The name is not used: the component keeps an empty name. */
    explicit MidKnob (const juce::String& name = {});
    ~MidKnob() override;

    static constexpr int size = 72; ///< component width and height in pixels
};

/** The small knob, 54 x 54 pixels (Mix, HPF, Limit, Compress and Meter). */
class SmallKnob : public ImageKnob
{
public:
    /** The name is not used: the component keeps an empty name. */
    explicit SmallKnob (const juce::String& name = {});
    ~SmallKnob() override;

    static constexpr int size = 54; ///< component width and height in pixels
};
