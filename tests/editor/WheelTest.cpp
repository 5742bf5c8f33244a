/*
 * Checks how `TQRSlider` turns mouse-wheel events into value changes. `WheelSlider` builds the
 * framework's event and wheel records and calls `mouseWheelMove` directly. A smooth wheel on a
 * stepped knob adds to an accumulator, moves the value by whole intervals and keeps the remainder.
 * A 500 ms timer is started, and its callback clears the remainder. Control alone scales the
 * framework's own wheel to a tenth on continuous knobs, while a classic wheel on a stepped knob is
 * left to the framework. Value changes reach listeners only after pending messages are delivered.
 */
#include "RenderHelpers.h"

#include <TQRSlider.h>

#include <gtest/gtest.h>

namespace
{
    /** A knob-like slider with a wheel entry point that builds the framework's event records. */
    struct WheelSlider : TQRSlider
    {
        // The range 0..1 uses the given interval, with 0 meaning a continuous knob. The drag
        // sensitivity also sets how many steps one smooth wheel unit is worth.
        WheelSlider (double interval, int dragSensitivity)
            : TQRSlider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox)
        {
            setRange (0.0, 1.0, interval);
            setMouseDragSensitivity (dragSensitivity);
            setSize (54, 54);
        }

        // With `reversed` set, the same delta turns the knob the other way.
        void wheel (float deltaY, bool smooth, juce::ModifierKeys mods = {}, bool reversed = false)
        {
            // The framework's slider ignores a second event with the same time stamp.
            eventTime += 50;
            const juce::Time time (eventTime);
            // The slider is both the event's component and its originator, and the fresh time
            // serves as both the event time and the mouse-down time.
            const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), {}, mods,
                                          juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                          this, this, time, {}, time, 1, false);
            juce::MouseWheelDetails details {};
            details.deltaY = deltaY;
            details.isSmooth = smooth;
            details.isReversed = reversed;
            mouseWheelMove (event, details);
        }

        // Starts at 1000 ms and advances by 50 ms on each call, so every event has its own time
        // stamp.
        juce::int64 eventTime = 1000;
    };

    struct StepCase
    {
        const char* name;
        double interval;
        int sensitivity;
        double startValue;
        float deltaY;
        bool reversed;
        double expectedValue;
        // The fraction of a step left over after whole steps are taken, between −0.5 and 0.5 in
        // these cases.
        float expectedAccumulator;
    };

    // Makes gtest print the case's name instead of its raw bytes.
    void PrintTo (const StepCase& c, std::ostream* os) { *os << c.name; }

    class SmoothWheel : public ::testing::TestWithParam<StepCase> {};
}

TEST_P (SmoothWheel, StepsByWholeIntervalsAndKeepsTheRemainder)
{
    const auto& c = GetParam();
    WheelSlider slider (c.interval, c.sensitivity);
    slider.setValue (c.startValue, juce::dontSendNotification);

    slider.wheel (c.deltaY, true, {}, c.reversed);

    EXPECT_NEAR (slider.getValue(), c.expectedValue, 1.0e-6);
    EXPECT_NEAR (slider.getWheelAccumulator(), c.expectedAccumulator, 1.0e-6f);
    // Every smooth event on a stepped knob starts the 500 ms timer that later forgets the
    // remainder.
    EXPECT_TRUE (slider.isTimerRunning());
    EXPECT_EQ (slider.getTimerInterval(), 500);
}

// With a drag sensitivity S each smooth wheel unit is S x 0.1 steps.
INSTANTIATE_TEST_SUITE_P (
    TQRSlider, SmoothWheel,
    ::testing::Values (
        StepCase { "LessThanHalfAStepMovesNothing", 0.5, 40, 0.0, 0.1f, false, 0.0, 0.4f },
        StepCase { "HalfAStepUpMovesOneStepAndLeavesMinusHalf", 0.5, 40, 0.0, 0.125f, false, 0.5, -0.5f },
        StepCase { "HalfAStepDownMovesOneStepDownAndLeavesPlusHalf", 0.5, 40, 1.0, -0.125f, false, 0.5, 0.5f },
        StepCase { "ReversedWheelTurnsTheOtherWay", 0.5, 40, 1.0, 0.25f, true, 0.5, 0.0f },
        StepCase { "LargeEventMovesSeveralSteps", 0.25, 80, 0.0, 0.25f, false, 0.5, 0.0f },
        StepCase { "StepBeyondTheEndClampsAndIsStillTakenOut", 0.5, 40, 0.0, 0.75f, false, 1.0, 0.0f },
        StepCase { "ThresholdGridStepsByItsInterval", 0.06666, 250, 0.53328, 0.04f, false, 0.59994, 0.0f }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (TQRSlider, FractionsAddUpAcrossEventsUntilTheTimerForgetsThem)
{
    WheelSlider slider (0.5, 40);

    // 0.1 × 4 = 0.4 of a step, which is below half a step, so the value stays at 0.
    slider.wheel (0.1f, true);
    EXPECT_EQ (slider.getValue(), 0.0);
    slider.wheel (0.05f, true);
    EXPECT_EQ (slider.getValue(), 0.5) << "0.4 + 0.2 of a step makes one step";
    EXPECT_NEAR (slider.getWheelAccumulator(), -0.4f, 1.0e-6f);

    // 500 ms without a smooth event: the timer fires and the remainder is gone.
    slider.timerCallback();
    EXPECT_EQ (slider.getWheelAccumulator(), 0.0f);
    EXPECT_FALSE (slider.isTimerRunning());

    slider.wheel (0.1f, true);
    EXPECT_EQ (slider.getValue(), 0.5) << "the earlier motion no longer counts";
    EXPECT_NEAR (slider.getWheelAccumulator(), 0.4f, 1.0e-6f);
}

TEST (TQRSlider, SteppedValueChangeReachesListenersAsynchronously)
{
    struct Counter : juce::Slider::Listener
    {
        void sliderValueChanged (juce::Slider*) override { ++changes; }
        int changes = 0;
    } counter;

    WheelSlider slider (0.5, 40);
    slider.addListener (&counter);
    slider.wheel (0.125f, true);

    EXPECT_EQ (slider.getValue(), 0.5);
    EXPECT_EQ (counter.changes, 0) << "not synchronously";
    // Runs the queued messages; the change notification is posted rather than sent during the
    // wheel call.
    RenderHelpers::deliverPendingMessages();
    EXPECT_EQ (counter.changes, 1);
    slider.removeListener (&counter);
}

// With Control held on a stepped knob's smooth wheel, the value and the remainder match the plain
// case exactly.
TEST (TQRSlider, ControlDoesNotChangeTheSteppedRule)
{
    WheelSlider plain (0.5, 40), withControl (0.5, 40);

    plain.wheel (0.125f, true);
    withControl.wheel (0.125f, true, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));

    EXPECT_EQ (withControl.getValue(), plain.getValue());
    EXPECT_EQ (withControl.getWheelAccumulator(), plain.getWheelAccumulator());
}

TEST (TQRSlider, ControlAloneGivesTheFrameworkATenthOfAClassicOrContinuousWheel)
{
    struct Case { const char* name; double interval; bool smooth; };

    for (const auto& c : { Case { "classic wheel on a continuous knob", 0.0, false },
                           Case { "smooth wheel on a continuous knob", 0.0, true } })
    {
        // All three sliders start at 0.5 with sensitivity 250, so they differ only in the modifier
        // keys.
        WheelSlider plain (c.interval, 250), fine (c.interval, 250), fineShift (c.interval, 250);

        for (auto* s : { &plain, &fine, &fineShift })
            s->setValue (0.5, juce::dontSendNotification);

        plain.wheel (0.2f, c.smooth);
        fine.wheel (0.2f, c.smooth, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
        fineShift.wheel (0.2f, c.smooth, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier));

        const auto plainMove = plain.getValue() - 0.5;
        ASSERT_GT (plainMove, 0.0) << c.name;
        // Control alone yields a tenth of the plain move, while Control with Shift yields the full
        // plain move.
        EXPECT_NEAR (fine.getValue() - 0.5, 0.1 * plainMove, 1.0e-6) << c.name;
        EXPECT_NEAR (fineShift.getValue() - 0.5, plainMove, 1.0e-6) << c.name << ": only Control alone scales";
        // A continuous knob never uses the accumulator or its timer.
        EXPECT_EQ (plain.getWheelAccumulator(), 0.0f) << c.name;
        EXPECT_FALSE (plain.isTimerRunning()) << c.name;
    }
}

TEST (TQRSlider, ClassicWheelOnASteppedKnobIsTheFrameworksWheel)
{
    WheelSlider slider (0.25, 80);
    slider.wheel (0.2f, false);

    // A delta of 0.2 on a 0.25-interval knob still moves exactly one interval; the accumulator and
    // timer stay untouched.
    EXPECT_EQ (slider.getValue(), 0.25) << "the framework moves at least one interval";
    EXPECT_EQ (slider.getWheelAccumulator(), 0.0f);
    EXPECT_FALSE (slider.isTimerRunning());
}
