#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The vertical level meter: a red two-line indicator moving over a dB scale behind glass.

    The indicator travels over the middle 90 % of the height: its lower line lies at
    (0.95 - 0.9 x indicatorPosition) x height from the top. The owner's animation reads and writes
    the public members and repaints; the meter does not clamp the position. 58 x 252 pixels. */
class VertMeter : public juce::Component
{
public:
    /** A meter at rest in the middle of its travel, 58 x 252 pixels. */
    VertMeter();
    ~VertMeter() override;

    /** Draws the background, the two indicator lines, then the glass overlay. */
    void paint (juce::Graphics& g) override;

    /** Nothing to lay out. */
    void resized() override;

    /** The row of the indicator's lower line for a position, in pixels from the top of a meter of
        the given height. */
    static float indicatorY (float position, float height) noexcept { return (0.95f - 0.9f * position) * height; }

    /** Height of the indicator, 0 = bottom of its travel, 1 = top. */
    float indicatorPosition = 0.5f;
    /** Smoothed indicator speed, in positions per second. */
    float indicatorVelocity = 0.0f;
    /** Weight of the newest velocity in the smoothing. */
    float indicatorSmoothing = 0.6f;
    /** The framework's millisecond counter at the last animation step. */
    juce::uint32 lastUpdateMs = 0;
    /** The glass and bezel drawn over the indicator. */
    juce::Image overlayImage;
    /** The scale window drawn first. */
    juce::Image backgroundImage;

    static constexpr int width = 58;             ///< component width in pixels
    static constexpr int height = 252;           ///< component height in pixels
    static constexpr float lineLeft = 7.0f;      ///< left end of the indicator lines
    static constexpr float lineRight = 43.0f;    ///< right end of the indicator lines
    static constexpr juce::uint32 upperLineColour = 0xfffd402f; ///< the line one row above
    static constexpr juce::uint32 lowerLineColour = 0xfff82527; ///< the line at the indicator row

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VertMeter)
};
