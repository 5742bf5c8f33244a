#pragma once

#include "InButton.h"
#include "Knobs.h"
#include "VertMeter.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** Where the main panel places its controls and how far each knob turns: the faceplate prints
    its legends and scale marks from this, and the review renderer places the controls with it.
    Coordinates are the panel's pixels; angles are degrees clockwise from twelve o'clock. */
namespace PanelGeometry
{
    constexpr int width = 540;        ///< faceplate width
    constexpr int height = 525;       ///< faceplate height (the distributor bar lies below)

    /** The three knob sizes and the radii their pictures and scales are drawn with. */
    enum class KnobSize
    {
        small,
        mid,
        big
    };

    /** Radii of a knob size, in pixels from the knob's centre. */
    struct KnobRadii
    {
        int componentSize;   ///< the component's width and height
        float cap;           ///< the turning cap (middle layer)
        float skirt;         ///< the fixed skirt around the cap (bottom layer)
        float tickInner;     ///< inner end of the faceplate's scale marks
        float tickOuter;     ///< outer end of a major mark
        float minorOuter;    ///< outer end of a minor mark
        float label;         ///< distance of the scale labels' nearest edge
        float legendFont;    ///< height of the knob's legend
        float labelFont;     ///< height of its scale labels
    };

    /** The radii of a knob size. */
    KnobRadii radiiFor (KnobSize size);

    /** A written value on a knob's scale, at one of its marks. */
    struct ScaleLabel
    {
        int mark;            ///< index of the mark, 0 at the start of the sweep
        const char* text;
    };

    /** One knob of the panel as the faceplate prints it. */
    struct Knob
    {
        const char* legend;
        KnobSize size;
        int x, y;                       ///< top-left corner of the component
        float startDegrees, endDegrees; ///< the sweep
        int numMarks;                   ///< marks spread evenly over the sweep
        std::vector<int> majorMarks;    ///< marks drawn long
        std::vector<ScaleLabel> labels;
        float legendY;                  ///< centre line of the legend

        /** The knob's centre in panel pixels. */
        juce::Point<float> centre() const;
        /** The angle of a mark in radians, clockwise from twelve o'clock. */
        float markAngle (int mark) const;
    };

    /** The eleven knobs in the panel's order of creation. */
    const std::vector<Knob>& knobs();

    /** The other controls' bounds. */
    const juce::Rectangle<int> aboutButton { 87, 66, 104, 37 };
    const juce::Rectangle<int> hpfLabel { 276, 35, 64, 24 };
    const juce::Rectangle<int> inButton { 93, 115, InButton::width, InButton::height };
    const juce::Rectangle<int> meter { 19, 69, VertMeter::width, VertMeter::height };

    /** The meter's scale: published levels from -15 dB (bottom) to +15 dB (top). */
    constexpr float meterLowestDb = -15.0f;
    constexpr float meterHighestDb = 15.0f;

    /** The row (in the meter's own pixels, 252 high) at which the indicator reads a level in dB:
        the middle of its two lines. */
    float meterRowForDb (float decibels);
}
