/*
 * Tests InButton's click handling and painting. A parameterised table feeds internalClickCallback
 * each combination of start state and modifier keys and compares the resulting toggle state and
 * the number of clicks a listener saw: in the cases shown, a plain click toggles, alt returns to
 * defaultToggleState and reports a click only when the state changes, and shift, ctrl or command
 * with or without alt suppress the click. The painting test renders paintButton for every hover
 * and press combination and compares sampled pixels with the off or on picture drawn directly.
 */
#include "RenderHelpers.h"

#include <EditorImages.h>
#include <InButton.h>

#include <OrvaneImages.h>

#include <gtest/gtest.h>

namespace
{
    // Counts buttonClicked callbacks, so a test can tell a reported click from a swallowed one.
    struct ClickCounter : juce::Button::Listener
    {
        void buttonClicked (juce::Button*) override { ++clicks; }
        int clicks = 0;
    };

    using Keys = juce::ModifierKeys;

    // One row of the click table: the starting toggle state, the modifier bits to pass, and the
    // state and click count expected afterwards.
    struct ClickCase
    {
        const char* name;
        bool startState;
        int modifiers;
        bool expectedState;
        int expectedClicks;
    };

    // Lets GoogleTest print a case by its name rather than by its bytes.
    void PrintTo (const ClickCase& c, std::ostream* os) { *os << c.name; }

    class ClickRule : public ::testing::TestWithParam<ClickCase> {};
}

TEST_P (ClickRule, SortsClicksByModifierKeys)
{
    const auto& c = GetParam();
    InButton button;
    ClickCounter counter;
    // Set before the listener is attached, so only the click under test is counted.
    button.setToggleState (c.startState, juce::dontSendNotification);
    button.addListener (&counter);

    // Calls the click path directly with the chosen modifiers, without any mouse event.
    button.internalClickCallback (Keys (c.modifiers));

    EXPECT_EQ (button.getToggleState(), c.expectedState);
    EXPECT_EQ (counter.clicks, c.expectedClicks);
    // counter is declared after button and so destroyed first; it is unregistered before that
    // happens.
    button.removeListener (&counter);
}

// The final lambda turns each case's name into the test's name.
INSTANTIATE_TEST_SUITE_P (
    InButton, ClickRule,
    ::testing::Values (
        ClickCase { "PlainClickToggles", false, Keys::leftButtonModifier, true, 1 },
        ClickCase { "PlainClickTogglesBack", true, Keys::leftButtonModifier, false, 1 },
        ClickCase { "AltClickRestoresTheDefaultAndReportsAClick", true, Keys::altModifier | Keys::leftButtonModifier, false, 1 },
        ClickCase { "AltClickAtTheDefaultDoesNothing", false, Keys::altModifier | Keys::leftButtonModifier, false, 0 },
        ClickCase { "AltWithRightButtonStillCountsAsAlt", true, Keys::altModifier | Keys::rightButtonModifier, false, 1 },
        ClickCase { "ShiftClickIsIgnored", false, Keys::shiftModifier | Keys::leftButtonModifier, false, 0 },
        ClickCase { "CtrlClickIsIgnored", false, Keys::ctrlModifier | Keys::leftButtonModifier, false, 0 },
        ClickCase { "CommandClickIsIgnored", true, Keys::commandModifier, true, 0 },
        ClickCase { "AltShiftClickIsIgnored", true, Keys::altModifier | Keys::shiftModifier, true, 0 },
        ClickCase { "AltCtrlClickIsIgnored", true, Keys::altModifier | Keys::ctrlModifier, true, 0 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (InButton, AltClickRestoresADefaultOfOnToo)
{
    InButton button;
    ClickCounter counter;
    // With a default of on, alt from the initial off state turns the button on and still counts as
    // one click.
    button.defaultToggleState = true;
    button.addListener (&counter);

    button.internalClickCallback (Keys (Keys::altModifier));
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (counter.clicks, 1);
    button.removeListener (&counter);
}

TEST (InButton, ShowsTheDarkPictureWhileBypassedAndTheLitOneOtherwiseWhateverTheMouseDoes)
{
    InButton button;
    // 70 x 79 is half of the 140 x 158 button pictures.
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (0, 0, 70, 79));
    EXPECT_TRUE (button.getClickingTogglesState());
    EXPECT_FALSE (button.defaultToggleState);

    auto expectedFor = [] (const juce::Image& picture)
    {
        // The expected image is the picture drawn centred into the button's area, at the same
        // scale as the render.
        return RenderHelpers::draw (70, 79, 2.0f, [&picture] (juce::Graphics& g)
                                    { g.drawImageWithin (picture, 0, 0, 70, 79, juce::RectanglePlacement::centred); });
    };

    const auto off = expectedFor (EditorImages::load (OrvaneImages::btnOff_png, OrvaneImages::btnOff_pngSize));
    const auto on = expectedFor (EditorImages::load (OrvaneImages::btnOn_png, OrvaneImages::btnOn_pngSize));

    auto renderWith = [&button] (bool over, bool down)
    {
        return RenderHelpers::draw (70, 79, 2.0f, [&] (juce::Graphics& g) { button.paintButton (g, over, down); });
    };

    // Compares every third pixel in each direction, enough to tell the two pictures apart at about
    // a ninth of the cost.
    auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); y += 3)
            for (int x = 0; x < a.getWidth(); x += 3)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    for (const bool over : { false, true })
    {
        for (const bool down : { false, true })
        {
            // A toggle state of true means bypassed and must show the off picture, whatever over
            // and down say.
            button.setToggleState (true, juce::dontSendNotification);
            EXPECT_TRUE (same (renderWith (over, down), off)) << "bypassed, over " << over << ", down " << down;
            button.setToggleState (false, juce::dontSendNotification);
            EXPECT_TRUE (same (renderWith (over, down), on)) << "processing, over " << over << ", down " << down;
        }
    }

    // Were the two pictures identical, both comparisons above would pass without proving anything.
    EXPECT_FALSE (same (off, on)) << "the two pictures must differ";
}
