/*
 * Turns a trackpad's smooth wheel on a stepped slider into whole interval steps through a
 * fractional accumulator, and scales a Control-only wheel on other input to a tenth. A timer
 * clears the leftover fraction.
 */
#include "TQRSlider.h"

#include <cmath>

TQRSlider::TQRSlider (juce::Slider::SliderStyle style, juce::Slider::TextEntryBoxPosition textBoxPosition)
    : juce::Slider (style, textBoxPosition)
{
}

TQRSlider::~TQRSlider()
{
    stopTimer();
}

void TQRSlider::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    const auto interval = getInterval();

    if (interval != 0.0 && wheel.isSmooth)
    {
        const float delta = wheel.deltaY * (wheel.isReversed ? -1.0f : 1.0f) * 0.1f;
        // The accumulator counts in steps; the drag sensitivity scales the wheel's reduced delta
        // into them.
        wheelAccumulator += (float) getMouseDragSensitivity() * delta;

        // Half a step and more counts as a whole one, in either direction.
        const float steps = (wheelAccumulator < 0.0f ? -1.0f : 1.0f) * std::floor (std::abs (wheelAccumulator) + 0.5f);

        if (steps != 0.0f)
        {
            // The signed remainder is kept: 0.6 takes one step and leaves -0.4, and -1.7 takes -2
            // and leaves 0.3.
            wheelAccumulator -= steps;
            const auto move = (float) ((double) steps * interval);
            const auto newValue = juce::jlimit (getMinimum(), getMaximum(), getValue() + (double) move);
            setValue ((double) (float) newValue, juce::sendNotificationAsync);
        }

        // Restarting on every smooth event clears the remainder only 500 ms after the last one.
        stopTimer();
        startTimer (wheelForgetMs);
        return;
    }

    if (event.mods.getRawFlags() == juce::ModifierKeys::ctrlModifier)
    {
        auto fine = wheel;
        fine.deltaX *= 0.1f;
        fine.deltaY *= 0.1f;
        juce::Slider::mouseWheelMove (event, fine);
        return;
    }

    juce::Slider::mouseWheelMove (event, wheel);
}

void TQRSlider::timerCallback()
{
    stopTimer();
    wheelAccumulator = 0.0f;
}
