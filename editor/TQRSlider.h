#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The in-house rotary slider base of the editor's knobs.

    A stepped knob (one with a non-zero interval) turns by whole steps under a trackpad's smooth
    wheel: the fractions of a step that the wheel delivers are gathered in an accumulator, a step is
    taken each time half a step has been gathered, and a remainder is forgotten 500 ms after the
    last smooth wheel event. A classic mouse wheel, or any wheel on a continuous knob, goes to the
    framework's slider, scaled to a tenth when only Control is held, for fine adjustment. */
class TQRSlider : public juce::Slider,
                  public juce::Timer
{
public:
    /** A slider of the given style and text-box position, with an empty accumulator. */
    TQRSlider (juce::Slider::SliderStyle style, juce::Slider::TextEntryBoxPosition textBoxPosition);
    ~TQRSlider() override;

    /** Applies the stepped wheel rule, or hands the event to the framework's slider. */
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    /** Fires 500 ms after the last smooth wheel event: forgets the gathered fraction of a step. */
    void timerCallback() override;

    /** The fraction of a step received from a smooth wheel and not yet applied. */
    float getWheelAccumulator() const noexcept { return wheelAccumulator; }

    /** How long a gathered fraction of a step is kept after the last smooth wheel event. */
    static constexpr int wheelForgetMs = 500;

protected:
    float wheelAccumulator = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TQRSlider)
};
