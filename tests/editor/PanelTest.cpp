// The main panel's children, bounds and bindings, and what the host hears from each control.

#include "PanelTestSupport.h"
#include "RenderHelpers.h"
#include "artwork/PanelGeometry.h"

#include <cmath>
#include <functional>

using namespace PanelTestSupport;

namespace
{
using KnobGetter = std::function<ImageKnob&(PXDK77RUI&)>;

// One row per knob: a getter into the panel, its expected bounds, its bound parameter index, its
// slider interval (0 means continuous), its sweep in degrees, and its drag sensitivity in pixels.
struct KnobCase
{
    const char* name;
    KnobGetter knob;
    juce::Rectangle<int> bounds;
    int parameter;
    double interval;
    float startDegrees, endDegrees; // NaN: the knob's own sweep with the framework's rotary parameters
    int dragDistance;
};

// NaN never compares equal, even to itself, so rows are told apart with std::isnan and never with
// ==.
constexpr auto ownSweep = std::numeric_limits<float>::quiet_NaN();

const std::vector<KnobCase>& knobCases()
{
    // Rows follow the faceplate's knob order, because the faceplate test pairs them by position
    // with PanelGeometry::knobs(). Parameter indices do not follow that order: compRecovery is 8,
    // limitLevel 9 and limitRecovery 10. The table is a function-local static, built once on first
    // use.
    static const std::vector<KnobCase> cases {
        { "mix", [] (PXDK77RUI& p) -> ImageKnob&
          { return *p.mixKnob; },
          { 205, 58, 54, 54 },
          0,
          0.0,
          ownSweep,
          ownSweep,
          250 },
        { "hpf", [] (PXDK77RUI& p) -> ImageKnob&
          { return *p.hpfKnob; },
          { 281, 58, 54, 54 },
          1,
          0.0,
          ownSweep,
          ownSweep,
          250 },
        { "limit", [] (PXDK77RUI& p) -> ImageKnob&
          { return *p.limitKnob; },
          { 206, 148, 54, 54 },
          2,
          0.5,
          330.0f,
          390.0f,
          40 },
        { "compress", [] (PXDK77RUI& p) -> ImageKnob&
          { return *p.compressKnob; },
          { 280, 148, 54, 54 },
          3,
          0.5,
          330.0f,
          390.0f,
          40 },
        { "meter", [] (PXDK77RUI& p) -> ImageKnob&
          { return *p.meterKnob; },
          { 97, 253, 54, 54 },
          4,
          0.5,
          300.0f,
          420.0f,
          50 },
        { "gain", [] (PXDK77RUI& p) -> ImageKnob&
          { return *p.gainKnob; },
          { 234, 244, 72, 72 },
          5,
          0.1,
          ownSweep,
          ownSweep,
          250 },
        { "ratio", [] (PXDK77RUI& p) -> ImageKnob&
          { return *p.ratioKnob; },
          { 390, 88, 120, 120 },
          6,
          0.25,
          300.0f,
          420.0f,
          80 },
        { "threshold", [] (PXDK77RUI& p) -> ImageKnob&
          { return *p.thresholdKnob; },
          { 414, 244, 72, 72 },
          7,
          0.06666,
          240.0f,
          465.0f,
          250 },
        { "limitLevel", [] (PXDK77RUI& p) -> ImageKnob&
          { return *p.limitLevelKnob; },
          { 29, 358, 120, 120 },
          9,
          0.0625,
          240.0f,
          480.0f,
          250 },
        { "limitRecovery", [] (PXDK77RUI& p) -> ImageKnob&
          { return *p.limitRecoveryKnob; },
          { 210, 358, 120, 120 },
          10,
          0.3333,
          315.0f,
          405.0f,
          80 },
        { "compRecovery", [] (PXDK77RUI& p) -> ImageKnob&
          { return *p.compRecoveryKnob; },
          { 390, 358, 120, 120 },
          8,
          0.25,
          300.0f,
          420.0f,
          80 },
    };
    return cases;
}

/** The difference of two angles in radians, folded into -pi ... pi. */
double angleDifference (double a, double b)
{
    // std::remainder rounds the quotient to the nearest whole turn, so 2π - 0.001 against 0 gives
    // -0.001. Angles a whole turn apart therefore compare as equal.
    return std::remainder (a - b, juce::MathConstants<double>::twoPi);
}

// Members initialise in declaration order, so the processor and the clock exist before the panel
// is built from them. Every test gets a fresh processor and panel.
class PanelTest : public ::testing::Test
{
protected:
    std::unique_ptr<OrvaneK77RAudioProcessor> processor = makeProcessor();
    ManualClock clock;
    std::unique_ptr<PXDK77RUI> panel = std::make_unique<PXDK77RUI> (processor.get(), quietServices (clock));

    // Dereferences the processor's pointer unchecked, so it is only valid for indices the
    // processor exposes.
    SlotParameter& parameter (int index) { return *processor->getSlotParameter (index); }

    /** Sets a parameter as host automation does and lets the panel catch up. */
    void automate (int index, float value)
    {
        parameter (index).setValueNotifyingHost (value);
        // The panel is refreshed at once, so its controls show the new value before the test reads
        // them.
        panel->updateUI();
    }

    static juce::MouseEvent mouse (juce::Component& c, juce::Point<float> position, juce::Point<float> downAt, juce::ModifierKeys mods, int clicks, bool dragged, juce::int64 ms)
    {
        const juce::Time time (ms);
        // The component is both the event and the originating component. The event time doubles as
        // the mouse-down time, and pressure is the default with orientation, rotation and tilt all
        // zero.
        return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, time, downAt, time, clicks, dragged };
    }

    /** A vertical drag of the given number of pixels upward from the knob's centre. */
    static void dragUp (juce::Slider& knob, float pixels)
    {
        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        const auto button = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        knob.mouseDown (mouse (knob, centre, centre, button, 1, false, 1000));

        // The drag comes in four equal moves 20 ms apart: for 40 pixels the pointer sits 10, 20,
        // 30 and 40 pixels above the centre.
        for (int step = 1; step <= 4; ++step)
            knob.mouseDrag (mouse (knob, centre.translated (0.0f, -pixels * (float) step / 4.0f), centre, button, 1, true, 1000 + 20 * step));

        // The mouse-up carries no button flag, as a real release does, and lands where the last
        // drag move ended.
        knob.mouseUp (mouse (knob, centre.translated (0.0f, -pixels), centre, {}, 1, true, 1100));
    }

    static void doubleClick (juce::Slider& knob)
    {
        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        // A click count of 2 is what marks this event as the second click.
        knob.mouseDoubleClick (mouse (knob, centre, centre, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 2, false, 2000));
    }

    static void altClick (juce::Slider& knob)
    {
        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
        // Alt is held with the left button on the mouse-down, and the release keeps alt but drops
        // the button.
        knob.mouseDown (mouse (knob, centre, centre, mods, 1, false, 3000));
        knob.mouseUp (mouse (knob, centre, centre, juce::ModifierKeys (juce::ModifierKeys::altModifier), 1, false, 3050));
    }
};

// Keeps the id of each dialog the panel asks to open or close, in order.
struct DialogRecorder : DialogListener
{
    void dialogOpen (int id) override { opened.add (id); }
    void dialogClose (int id) override { closed.add (id); }
    juce::Array<int> opened, closed;
};
} // namespace

//==============================================================================
TEST_F (PanelTest, ChildrenLieInCreationOrderAtTheirBounds)
{
    // The height is the 525-pixel face plus the 24-pixel bar placed below it.
    EXPECT_EQ (panel->getWidth(), 540);
    EXPECT_EQ (panel->getHeight(), 549);

    const std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> expected {
        { panel->aboutButton.get(), { 87, 66, 104, 37 } },
        { panel->hpfLabel.get(), { 276, 35, 64, 24 } },
        { panel->inButton.get(), { 93, 115, 70, 79 } },
        { panel->meter.get(), { 19, 69, 58, 252 } },
        { panel->newVersionLink.get(), { 298, 496, 212, 21 } },
        { panel->mixKnob.get(), { 205, 58, 54, 54 } },
        { panel->hpfKnob.get(), { 281, 58, 54, 54 } },
        { panel->limitKnob.get(), { 206, 148, 54, 54 } },
        { panel->compressKnob.get(), { 280, 148, 54, 54 } },
        { panel->meterKnob.get(), { 97, 253, 54, 54 } },
        { panel->gainKnob.get(), { 234, 244, 72, 72 } },
        { panel->ratioKnob.get(), { 390, 88, 120, 120 } },
        { panel->thresholdKnob.get(), { 414, 244, 72, 72 } },
        { panel->limitLevelKnob.get(), { 29, 358, 120, 120 } },
        { panel->limitRecoveryKnob.get(), { 210, 358, 120, 120 } },
        { panel->compRecoveryKnob.get(), { 390, 358, 120, 120 } },
        { panel->distributorBar.get(), { 0, 525, 540, 24 } },
    };

    // The exact count fails on any extra child, and the index check below fails on any reordering.
    ASSERT_EQ (panel->getNumChildComponents(), (int) expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (panel->getChildComponent ((int) i), expected[i].first) << "child " << i;
        EXPECT_EQ (expected[i].first->getBounds(), expected[i].second) << "child " << i;
    }

    EXPECT_TRUE (panel->inButton->isVisible());
    // Before the first updateUI the link is hidden and the readout still shows its placeholder
    // text.
    EXPECT_FALSE (panel->newVersionLink->isVisible());
    EXPECT_EQ (panel->hpfLabel->getText(), "xx Hz");
    EXPECT_EQ (panel->aboutButton->getName(), "new button");
    EXPECT_EQ (panel->hpfLabel->getName(), "new label");
    EXPECT_EQ (panel->newVersionLink->getTooltip(), "https://www.orvane-plugins.example/account/");
}

TEST_F (PanelTest, KnobsHaveTheirRangeIntervalSweepDragDistanceAndDefault)
{
    for (const auto& c : knobCases())
    {
        SCOPED_TRACE (c.name);
        auto& knob = c.knob (*panel);

        EXPECT_EQ (knob.getBounds(), c.bounds);
        EXPECT_EQ (knob.getMinimum(), 0.0);
        EXPECT_EQ (knob.getMaximum(), 1.0);
        EXPECT_EQ (knob.getInterval(), c.interval);
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (knob.getMouseDragSensitivity(), c.dragDistance);
        EXPECT_FALSE (knob.getWantsKeyboardFocus());

        // These knobs turn through their own ±2.618 rad, about ±150°, while the slider's rotary
        // start stays at 1.2π, so the two are checked separately.
        if (std::isnan (c.startDegrees))
        {
            EXPECT_FLOAT_EQ (knob.startAngle, -2.618f);
            EXPECT_FLOAT_EQ (knob.endAngle, 2.618f);
            EXPECT_FLOAT_EQ (knob.getRotaryParameters().startAngleRadians, juce::MathConstants<float>::pi * 1.2f);
        }
        else
        {
            // Stepped knobs turn over exactly their printed degrees, mirror them into the slider's
            // rotary parameters and stop at the ends. For example, 330° to 390° at interval 0.5
            // gives three positions 30° apart.
            EXPECT_EQ (knob.startAngle, juce::degreesToRadians (c.startDegrees));
            EXPECT_EQ (knob.endAngle, juce::degreesToRadians (c.endDegrees));
            EXPECT_EQ (knob.getRotaryParameters().startAngleRadians, knob.startAngle);
            EXPECT_EQ (knob.getRotaryParameters().endAngleRadians, knob.endAngle);
            EXPECT_TRUE (knob.getRotaryParameters().stopAtEnd);
        }

        // The binding must hold both ways: from the knob to the index and from the index back to
        // the knob.
        EXPECT_EQ (panel->getParameterIndexFor (&knob), c.parameter);
        EXPECT_EQ (panel->getControlFor (c.parameter), &knob);
        EXPECT_TRUE (knob.isDoubleClickReturnEnabled());
        // The double-click value is the parameter's raw default. Snapping it to the knob's grid is
        // checked in the reset test.
        EXPECT_EQ (knob.getDoubleClickReturnValue(), (double) parameter (c.parameter).getDefaultValue());
    }

    // Bypass is bound to the IN button and the sidechain switch has no control, so the map holds
    // 11 knobs plus the button, 12 in all.
    EXPECT_EQ (panel->getControlFor (ParameterIndex::bypass), panel->inButton.get());
    EXPECT_EQ (panel->getControlFor (ParameterIndex::extSidechain), nullptr);
    EXPECT_EQ (panel->controlToParam.size(), 12u);
    EXPECT_FALSE (panel->inButton->defaultToggleState);
}

TEST_F (PanelTest, KnobsTurnOverTheMarksPrintedOnTheFaceplate)
{
    const auto& printed = PanelGeometry::knobs();
    ASSERT_EQ (printed.size(), knobCases().size());

    for (size_t i = 0; i < printed.size(); ++i)
    {
        const auto& layout = printed[i];
        SCOPED_TRACE (layout.legend);
        auto& knob = knobCases()[i].knob (*panel);

        EXPECT_EQ (knob.getPosition(), juce::Point<int> (layout.x, layout.y));
        EXPECT_EQ (knob.getWidth(), PanelGeometry::radiiFor (layout.size).componentSize);

        // Each stepped position points at its mark; a continuous knob's ends at the first and last.
        const auto interval = knob.getInterval();
        // Steps are 1/interval rounded, so the Threshold knob's 0.06666 gives 15 steps and 16
        // positions. A continuous knob gets 1 step, checking only its two ends against marks 0 and
        // numMarks - 1.
        const auto steps = interval > 0.0 ? juce::roundToInt (1.0 / interval) : 1;

        for (int step = 0; step <= steps; ++step)
        {
            knob.setValue ((double) step / (double) steps, juce::dontSendNotification);
            const auto mark = interval > 0.0 ? step : step * (layout.numMarks - 1);
            // Sweeps such as 240° to 480° pass 360°, so the angles are compared through
            // angleDifference to within 0.001 rad.
            EXPECT_NEAR (angleDifference (knob.getPointerAngle(), layout.markAngle (mark)), 0.0, 0.001) << "step " << step;
        }
    }
}

//==============================================================================
TEST_F (PanelTest, KnobDragReachesTheHostInsideOneGesture)
{
    panel->updateUI();

    // The three knobs cover a continuous one, one on a 0.25 grid and one on a 0.0625 grid.
    for (const auto* name : { "mix", "ratio", "limitLevel" })
    {
        SCOPED_TRACE (name);
        const auto& c = *std::find_if (knobCases().begin(), knobCases().end(), [name] (const KnobCase& k)
                                       { return juce::String (k.name) == name; });
        auto& knob = c.knob (*panel);
        // The knob is zeroed before the recorder exists, so this setup never shows up among the
        // recorded events.
        knob.setValue (0.0, juce::sendNotificationSync);
        HostRecorder host (*processor);

        dragUp (knob, 40.0f);

        // A drag must be one gesture: a begin, one or more value events for the same parameter,
        // then an end.
        ASSERT_GE (host.events.size(), 3u);
        EXPECT_EQ (host.events.front(), (HostEvent { HostEvent::begin, c.parameter }));
        EXPECT_EQ (host.events.back(), (HostEvent { HostEvent::end, c.parameter }));

        for (size_t i = 1; i + 1 < host.events.size(); ++i)
        {
            EXPECT_EQ (host.events[i].kind, HostEvent::value);
            EXPECT_EQ (host.events[i].index, c.parameter);
        }

        EXPECT_GT (knob.getValue(), 0.0);
        // The last value sent and the stored parameter must both equal where the knob stopped.
        EXPECT_EQ (host.events[host.events.size() - 2].newValue, (float) knob.getValue());
        EXPECT_EQ (parameter (c.parameter).getValue(), (float) knob.getValue());
    }
}

TEST_F (PanelTest, DoubleClickAndAltClickRestoreTheDefaultInsideOneGesture)
{
    struct ResetCase
    {
        const char* name;
        std::function<void (juce::Slider&)> reset;
    };

    // Each parameter is first automated to 0, so the reset is a real change the host must hear.
    for (const auto& how : { ResetCase { "double-click", &PanelTest::doubleClick }, ResetCase { "alt-click", &PanelTest::altClick } })
    {
        SCOPED_TRACE (how.name);

        // Threshold: the default 0.53333336 on the knob's 0.06666 grid is 0.53328, which is -4 dBu.
        automate (ParameterIndex::threshold, 0.0f);
        {
            HostRecorder host (*processor);
            how.reset (*panel->thresholdKnob);
            // The value sent is the default snapped to the knob's grid, 8 × 0.06666 = 0.53328, not
            // the raw default.
            const std::vector<HostEvent> expected { { HostEvent::begin, 7 }, { HostEvent::value, 7, 0.53328f }, { HostEvent::end, 7 } };
            EXPECT_EQ (host.events, expected);
            EXPECT_EQ (processor->getActiveSettings().thresholdDb, -4.0);
        }

        // Limit Recovery: the default 1 on the 0.3333 grid is 0.9999, which is Auto.
        automate (ParameterIndex::limitRecovery, 0.0f);
        {
            HostRecorder host (*processor);
            how.reset (*panel->limitRecoveryKnob);
            const std::vector<HostEvent> expected { { HostEvent::begin, 10 }, { HostEvent::value, 10, 0.9999f }, { HostEvent::end, 10 } };
            EXPECT_EQ (host.events, expected);
            // 0.9999 is the fourth position, index 3, on the 0.3333 grid of 0, 0.3333, 0.6666 and
            // 0.9999.
            EXPECT_EQ (processor->getActiveSettings().limitRecoveryIndex, 3);
        }
    }
}

TEST_F (PanelTest, InClickFlipsTheBypassInsideOneGestureAndAltClickOnlyReturnsToProcessing)
{
    panel->updateUI();
    using Keys = juce::ModifierKeys;
    // Each click gets its own recorder and is followed by a panel refresh. The lambda returns only
    // the events that click caused.
    auto click = [this] (Keys mods)
    {
        HostRecorder host (*processor);
        panel->inButton->internalClickCallback (mods);
        panel->updateUI();
        return host.events;
    };

    // Alt-click while processing: nothing.
    EXPECT_TRUE (click (Keys (Keys::altModifier)).empty());

    // Index 11 is bypass, where 1 means bypassed and 0 means processing. Each click must be a full
    // begin, value, end gesture.
    const std::vector<HostEvent> bypassing { { HostEvent::begin, 11 }, { HostEvent::value, 11, 1.0f }, { HostEvent::end, 11 } };
    const std::vector<HostEvent> processing { { HostEvent::begin, 11 }, { HostEvent::value, 11, 0.0f }, { HostEvent::end, 11 } };

    EXPECT_EQ (click ({}), bypassing);
    // The processor's bypass ramp heads to the value the click sent.
    EXPECT_EQ (processor->getActiveSettings().bypassRamp.target, 1.0);
    EXPECT_TRUE (panel->inButton->getToggleState());

    EXPECT_EQ (click ({}), processing);
    EXPECT_EQ (processor->getActiveSettings().bypassRamp.target, 0.0);

    // A click flips the processor's value even when the button's own state disagrees with it.
    panel->inButton->setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (click ({}), bypassing);

    // Alt-click while bypassed returns to processing.
    EXPECT_EQ (click (Keys (Keys::altModifier)), processing);
    EXPECT_FALSE (panel->inButton->getToggleState());
}

TEST_F (PanelTest, RefreshShowsHostChangesAndNotifiesNobody)
{
    // Twelve values for indices 0 to 11. The last one is bypass at 1, so the IN button must end up
    // on.
    const float values[] = { 0.37f, 0.62f, 1.0f, 0.0f, 1.0f, 0.7f, 0.75f, 0.2f, 0.5f, 0.4375f, 0.6666f, 1.0f };

    for (int i = 0; i < 12; ++i)
        parameter (i).setValueNotifyingHost (values[i]);

    HostRecorder host (*processor);
    panel->updateUI();
    // A refresh only moves the controls and sends the host nothing.
    EXPECT_TRUE (host.events.empty());

    for (const auto& c : knobCases())
    {
        SCOPED_TRACE (c.name);
        const auto hostValue = (double) parameter (c.parameter).getValue();
        // A stepped knob rounds half up to its grid and clamps to 0..1. Threshold 0.2 gives 0.2 /
        // 0.06666 = 3.0003, which rounds to 3 and reads 0.19998; Ratio 0.75 lands exactly on the
        // step at 0.75.
        const auto expected = c.interval > 0.0 ? juce::jlimit (0.0, 1.0, c.interval * std::floor (hostValue / c.interval + 0.5)) : hostValue;
        EXPECT_NEAR (c.knob (*panel).getValue(), expected, 1.0e-6);
    }

    EXPECT_TRUE (panel->inButton->getToggleState());
    EXPECT_EQ (panel->hpfLabel->getText(), PXDK77RUI::highPassText (processor->getActiveSettings().hpfFrequency));

    // The top of the stepped Threshold and Limit Recovery knobs.
    automate (ParameterIndex::threshold, 1.0f);
    automate (ParameterIndex::limitRecovery, 1.0f);
    // 1 / 0.06666 = 15.0015 and 1 / 0.3333 = 3.0003 both round down, so the top of each grid is
    // 0.9999 and not 1.
    EXPECT_NEAR (panel->thresholdKnob->getValue(), 0.9999, 1.0e-9);
    EXPECT_NEAR (panel->limitRecoveryKnob->getValue(), 0.9999, 1.0e-9);
    // The recorder is still live here, so its two events come from the automate calls and the
    // refreshes added none.
    EXPECT_TRUE (host.events.size() == 2u); // only the two automations themselves
}

TEST (PanelHighPassText, ReadsOffBelowTheFloorWholeHertzAndKilohertz)
{
    // 20.01 Hz still reads empty while 20.5 reads 20 Hz, so the cutoff lies between them. Below 1
    // kHz the text drops the fraction (399.9 gives 399 Hz); from 1 kHz it shows one decimal in
    // kHz; NaN reads empty.
    const std::pair<double, const char*> cases[] = {
        { 20.0, "" },
        { 20.01, "" },
        { 20.5, "20 Hz" },
        { 120.0, "120 Hz" },
        { 399.9, "399 Hz" },
        { 999.99, "999 Hz" },
        { 1000.0, "1.0 kHz" },
        { 1500.0, "1.5 kHz" },
        { std::nan (""), "" },
    };

    for (const auto& [frequency, text] : cases)
        EXPECT_EQ (PXDK77RUI::highPassText (frequency), juce::String (text)) << frequency;
}

//==============================================================================
TEST_F (PanelTest, HighlightBracketsHaveArmsOfAFifthOfTheControl)
{
    using Base = TQRUI<OrvaneK77RAudioProcessor>;

    // Each arm is a fifth of the control's height: 54 / 5 = 10.8 and 120 / 5 = 24.
    for (const auto& [bounds, arm] : { std::pair<juce::Rectangle<int>, float> { { 205, 58, 54, 54 }, 10.8f }, { { 390, 358, 120, 120 }, 24.0f } })
    {
        const auto lines = Base::highlightLines (bounds);
        // Eight lines: the first four are vertical, 1 pixel wide, and the last four are
        // horizontal, 1 pixel tall.
        ASSERT_EQ (lines.size(), 8);

        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ (lines[i].getWidth(), 1.0f);
            EXPECT_FLOAT_EQ (lines[i].getHeight(), arm);
            EXPECT_FLOAT_EQ (lines[i + 4].getWidth(), arm);
            EXPECT_FLOAT_EQ (lines[i + 4].getHeight(), 1.0f);
        }

        // The right and bottom brackets lie just outside the control.
        EXPECT_FLOAT_EQ (lines[1].getX(), (float) bounds.getRight());
        EXPECT_FLOAT_EQ (lines[5].getY(), (float) bounds.getBottom());
    }

    // A control of zero size gets no brackets at all.
    EXPECT_TRUE (Base::highlightLines ({ 10, 10, 0, 0 }).isEmpty());

    // Drawn over the controls in the host's colour.
    const juce::Colour red (0xffff0000);
    // Slot 6 matches Ratio's parameter index. Its right edge is x = 390 + 120 = 510 and its bottom
    // y = 88 + 120 = 208. A point 10 pixels along an arm lies on the 24-pixel arm, while a point
    // 30 pixels along lies beyond it.
    panel->highlights[6] = { panel->ratioKnob->getBounds(), red };
    const auto image = RenderHelpers::render (*panel);
    EXPECT_EQ (image.getPixelAt (510, 88 + 10), red);
    EXPECT_EQ (image.getPixelAt (390 + 10, 208), red);
    EXPECT_NE (image.getPixelAt (510, 88 + 30), red);
}

TEST_F (PanelTest, AboutLogosOpenTheAboutBoxOnlyOnceTheWindowListens)
{
    panel->aboutButton->triggerClick();
    // The pending messages are flushed here, so the later check of exactly one opened dialog also
    // proves this first click left nothing queued.
    RenderHelpers::deliverPendingMessages(); // no listener yet: nothing happens

    DialogRecorder window;
    panel->dialogListener = &window;
    panel->aboutButton->triggerClick();
    RenderHelpers::deliverPendingMessages();
    EXPECT_EQ (window.opened, juce::Array<int> { 0 });
}

TEST_F (PanelTest, NoDescendantTakesKeyboardFocus)
{
    // The lambda captures itself by reference through the std::function so it can recurse into
    // every descendant.
    std::function<void (juce::Component&)> check = [&check] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            EXPECT_FALSE (child->getWantsKeyboardFocus()) << child->getName();
            check (*child);
        }
    };
    check (*panel);
    // The bar has children, so the check above must have gone deeper than the panel's direct
    // children.
    EXPECT_GT (panel->distributorBar->getNumChildComponents(), 0);
}

TEST_F (PanelTest, SteppedWheelTurnReachesTheHostWithoutAGesture)
{
    panel->updateUI();
    // 0.5 on Ratio's 0.25 grid is position 2.
    ASSERT_EQ (panel->ratioKnob->getValue(), 0.5);
    HostRecorder host (*processor);

    // A trackpad's smooth wheel on the Ratio knob (80 pixels per turn): 0.0625 x 0.1 x 80 = half a step.
    auto& knob = *panel->ratioKnob;
    const juce::Time time (5000);
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &knob, &knob, time, {}, time, 1, false);
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.0625f;
    wheel.isSmooth = true;
    knob.mouseWheelMove (event, wheel);
    // Queued messages are delivered before the check, so a notification sent asynchronously is
    // counted too.
    RenderHelpers::deliverPendingMessages();

    // A wheel turn sends a single value event with no begin or end. Half a step moves Ratio on to
    // 0.75, its next position, which is index 3.
    const std::vector<HostEvent> expected { { HostEvent::value, 6, 0.75f } };
    EXPECT_EQ (host.events, expected);
    EXPECT_EQ (processor->getActiveSettings().ratioIndex, 3);
}
