/*
 * Tests how the two look-and-feels paint popup menus, and how TQRLNF paints text buttons and combo
 * boxes, by drawing into images and inspecting pixels. drawItem renders one menu item from a
 * MenuItemLook, whose defaults describe a plain active item; textPixels and whiteTextPixels
 * collect the non-transparent pixels of the text column so tests can judge the colour and coverage
 * of the text. The typed suite MenuLook runs each menu test once for TQRLNF and once for
 * QJBar::LNF, and a separate test demands that the two draw identical pixels. The button cases are
 * parameterised over hover, press and enabled state.
 */
#include "RenderHelpers.h"

#include <MenuStyle.h>
#include <QJBar.h>
#include <TQRLNF.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
    // Arguments for one drawPopupMenuItem call; a default-constructed value is an active,
    // unhighlighted, unticked item with text.
    struct MenuItemLook
    {
        juce::String text = "Open Manual...";
        bool separator = false;
        bool active = true;
        bool highlighted = false;
        bool ticked = false;
        bool subMenu = false;
        // Null keeps the look-and-feel's own text colour; a pointer overrides it.
        const juce::Colour* textColour = nullptr;
    };

    // Draws at scale 1 into a transparent image of the item's size, with no shortcut text and no
    // icon.
    juce::Image drawItem (juce::LookAndFeel_V2& lookAndFeel, const MenuItemLook& look, int width = 200, int height = 22)
    {
        return RenderHelpers::draw (width, height, 1.0f, [&] (juce::Graphics& g)
                                    { lookAndFeel.drawPopupMenuItem (g, { 0, 0, width, height }, look.separator, look.active, look.highlighted,
                                                                     look.ticked, look.subMenu, look.text, {}, nullptr, look.textColour); });
    }

    /** Pixels in the text column (after the icon column) that are not transparent black: on a
        normal item those the text has touched, on a highlighted one all of them. */
    std::vector<juce::Colour> textPixels (const juce::Image& image)
    {
        std::vector<juce::Colour> pixels;

        // Two rows are skipped at top and bottom and x runs from 30 to 119, a band that stays
        // clear of the item's edges and of the icon column.
        for (int y = 2; y < image.getHeight() - 2; ++y)
            for (int x = 30; x < 120; ++x)
                if (image.getPixelAt (x, y) != juce::Colour())
                    pixels.push_back (image.getPixelAt (x, y));

        return pixels;
    }

    /** Text-column pixels as bright as the white text drawn on a highlight. */
    int whiteTextPixels (const juce::Image& image)
    {
        const auto pixels = textPixels (image);
        // Brightness above 235 counts as white.
        return (int) std::count_if (pixels.begin(), pixels.end(), [] (juce::Colour p) { return RenderHelpers::brightness (p) > 235.0f; });
    }

    /** Both look-and-feels must draw menus identically; each test runs on both. */
    template <typename LookAndFeelType>
    class MenuLook : public ::testing::Test
    {
    protected:
        // Each typed test gets a fresh instance of its look-and-feel.
        LookAndFeelType lookAndFeel;
    };

    using MenuLooks = ::testing::Types<TQRLNF, QJBar::LNF>;
    // Every TYPED_TEST below runs once for each type in MenuLooks.
    TYPED_TEST_SUITE (MenuLook, MenuLooks);
}

TYPED_TEST (MenuLook, SetsTheTransparentWindowAndTheHighlightColour)
{
    // A fully transparent background colour, so only what drawPopupMenuBackground paints shows.
    EXPECT_EQ (this->lookAndFeel.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0x00000000u));
    EXPECT_EQ (this->lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xff626c77u));
    EXPECT_EQ (this->lookAndFeel.findColour (juce::PopupMenu::textColourId), juce::Colour (0xff000000u));
    EXPECT_EQ (this->lookAndFeel.findColour (juce::PopupMenu::highlightedTextColourId), juce::Colour (0xffffffffu));
}

TYPED_TEST (MenuLook, BackgroundIsALightRoundedPanelWithTransparentCorners)
{
    const auto image = RenderHelpers::draw (120, 60, 1.0f, [this] (juce::Graphics& g) { this->lookAndFeel.drawPopupMenuBackground (g, 120, 60); });

    EXPECT_EQ (image.getPixelAt (60, 30), juce::Colour (0xfffcfcfcu));
    // (5, 1) lies along the top edge but away from the corner, where the panel is already solid.
    EXPECT_EQ (image.getPixelAt (5, 1), juce::Colour (0xfffcfcfcu));
    // (0, 0) and (119, 59) fall outside the corner rounding.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";
    EXPECT_EQ (image.getPixelAt (119, 59).getAlpha(), 0) << "rounded corner";
}

TYPED_TEST (MenuLook, SeparatorIsAnEtchedLineOfTwoRowsInsetTwoPixels)
{
    MenuItemLook look;
    look.separator = true;
    // An item 8 pixels high puts the etched line on rows 3 and 4.
    const auto image = drawItem (this->lookAndFeel, look, 100, 8);

    for (int x = 2; x < 98; ++x)
    {
        const auto dark = image.getPixelAt (x, 3);
        const auto light = image.getPixelAt (x, 4);
        // Upper row: black at alpha 0x33.
        EXPECT_EQ (dark.getAlpha(), 0x33) << "x " << x;
        EXPECT_EQ (dark.getRed() + dark.getGreen() + dark.getBlue(), 0) << "x " << x;
        // Lower row: near-white at alpha 0x66, which together with the dark row gives the etched
        // look.
        EXPECT_EQ (light.getAlpha(), 0x66) << "x " << x;
        EXPECT_GE (light.getRed(), 250) << "x " << x;
    }

    // The two pixels at each end stay clear: the two-pixel inset.
    for (const int x : { 0, 1, 98, 99 })
        for (const int y : { 3, 4 })
            EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << "x " << x << " y " << y;

    // All other rows stay transparent at the middle column.
    for (const int y : { 0, 1, 2, 5, 6, 7 })
        EXPECT_EQ (image.getPixelAt (50, y).getAlpha(), 0) << "row " << y;
}

TYPED_TEST (MenuLook, HighlightFillsTheWholeItemWithAGradientUnderAnEtchedTopLine)
{
    MenuItemLook look;
    look.highlighted = true;
    const auto image = drawItem (this->lookAndFeel, look);

    // The gradient runs from 0xff8e969d at the text area's top (row 1) to 0xff626c77 at its bottom
    // (row 21); row 0 carries 0xff464d55 at half opacity over it.
    EXPECT_TRUE (RenderHelpers::near (image.getPixelAt (195, 0), juce::Colour (0xff6a7179u), 2)) << image.getPixelAt (195, 0).toString();
    EXPECT_TRUE (RenderHelpers::near (image.getPixelAt (195, 1), juce::Colour (0xff8e969du), 3)) << image.getPixelAt (195, 1).toString();
    EXPECT_TRUE (RenderHelpers::near (image.getPixelAt (195, 20), juce::Colour (0xff626c77u), 3)) << image.getPixelAt (195, 20).toString();
    EXPECT_TRUE (RenderHelpers::near (image.getPixelAt (195, 21), juce::Colour (0xff626c77u), 1)) << image.getPixelAt (195, 21).toString();
    // Column 0 matches column 195 on the middle row, so the fill spans the whole width, border
    // included.
    EXPECT_TRUE (RenderHelpers::near (image.getPixelAt (0, 11), image.getPixelAt (195, 11), 1)) << "the border column is filled too";
    EXPECT_TRUE (RenderHelpers::near (image.getPixelAt (199, 21), juce::Colour (0xff626c77u), 1)) << "the border corner is filled too";

    // The text is white on it.
    EXPECT_GT (whiteTextPixels (image), 15);
}

TYPED_TEST (MenuLook, NormalItemDrawsOnlyBlackTextOnTheMenuPanel)
{
    // A default MenuItemLook: active, not highlighted, with no text colour of its own.
    const auto image = drawItem (this->lookAndFeel, {});

    // Nothing is painted behind a normal item; whatever lies beneath comes from the menu
    // background.
    EXPECT_EQ (image.getPixelAt (195, 11).getAlpha(), 0) << "no fill behind a normal item";
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);

    const auto pixels = textPixels (image);
    ASSERT_FALSE (pixels.empty());
    int solid = 0;

    for (const auto& p : pixels)
    {
        // Every touched pixel, antialiased edges included, has zero colour channels; only alpha
        // varies.
        EXPECT_EQ (p.getRed() + p.getGreen() + p.getBlue(), 0) << "text is black";
        solid += p.getAlpha() > 200 ? 1 : 0;
    }

    // Antialiased edges have lower alpha, so more than 10 near-solid pixels are needed to show
    // that real text was drawn.
    EXPECT_GT (solid, 10);
}

TYPED_TEST (MenuLook, InactiveItemDrawsAtThirtyPercentButKeepsAFullHighlight)
{
    MenuItemLook look;
    look.active = false;
    // Ticked, so the tick is dimmed along with the text.
    look.ticked = true;
    const auto image = drawItem (this->lookAndFeel, look);

    int maxAlpha = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            maxAlpha = juce::jmax (maxAlpha, (int) image.getPixelAt (x, y).getAlpha());

    // 77 is 0.3 of 255, rounded; the tolerance of 3 allows for antialiasing.
    EXPECT_NEAR (maxAlpha, 77, 3) << "text and tick at opacity 0.3";

    look.highlighted = true;
    const auto highlighted = drawItem (this->lookAndFeel, look);
    // The highlight's bottom row keeps its full colour even though the item is inactive.
    EXPECT_TRUE (RenderHelpers::near (highlighted.getPixelAt (195, 21), juce::Colour (0xff626c77u), 1));
}

TYPED_TEST (MenuLook, OwnTextColourIsUsedUnlessHighlighted)
{
    const juce::Colour red (0xffff0000u);
    MenuItemLook look;
    // Passed by pointer, as the drawing call takes it.
    look.textColour = &red;

    bool sawRed = false;

    for (const auto& p : textPixels (drawItem (this->lookAndFeel, look)))
    {
        // Red text leaves no green or blue in any touched pixel.
        EXPECT_EQ (p.getGreen() + p.getBlue(), 0);
        sawRed = sawRed || (p.getRed() > 250 && p.getAlpha() > 200);
    }

    EXPECT_TRUE (sawRed);

    look.highlighted = true;
    // On a highlight the item's own colour is ignored and white text appears.
    EXPECT_GT (whiteTextPixels (drawItem (this->lookAndFeel, look)), 0) << "highlighted text is always the highlighted text colour";
}

TYPED_TEST (MenuLook, TickSitsInTheIconColumnAndTheSubmenuArrowAtTheRight)
{
    // Counts the pixels with any alpha inside an area.
    auto inkIn = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

        return count;
    };

    // The icon column of a 22-pixel item is 25 pixels wide after the 1-pixel border.
    const juce::Rectangle<int> iconColumn (0, 0, 26, 22);
    // The last 15 pixels of the 200-pixel-wide item.
    const juce::Rectangle<int> arrowStrip (185, 0, 15, 22);

    MenuItemLook plain;
    // A one-character text keeps ink out of both the icon column and the arrow strip.
    plain.text = "x";
    MenuItemLook ticked = plain;
    ticked.ticked = true;
    MenuItemLook withSubMenu = plain;
    withSubMenu.subMenu = true;

    // The plain item leaves both areas empty, so ink there in the other items comes from the tick
    // or the arrow.
    EXPECT_EQ (inkIn (drawItem (this->lookAndFeel, plain), iconColumn), 0);
    EXPECT_GT (inkIn (drawItem (this->lookAndFeel, ticked), iconColumn), 20);
    EXPECT_EQ (inkIn (drawItem (this->lookAndFeel, plain), arrowStrip), 0);
    EXPECT_GT (inkIn (drawItem (this->lookAndFeel, withSubMenu), arrowStrip), 5);
}

TEST (MenuLooks, BothLookAndFeelsDrawMenusAlike)
{
    // Items with both a tick and a submenu arrow, highlighted and not, cover every part an item
    // can draw.
    TQRLNF inHouse;
    QJBar::LNF bar;

    MenuItemLook look;
    look.ticked = true;
    look.subMenu = true;

    for (const bool highlighted : { false, true })
    {
        look.highlighted = highlighted;
        const auto a = drawItem (inHouse, look);
        const auto b = drawItem (bar, look);

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                ASSERT_EQ (a.getPixelAt (x, y), b.getPixelAt (x, y)) << "x " << x << " y " << y;
    }
}

namespace
{
    // One button state with the fill and outline alpha expected for it.
    struct ButtonCase
    {
        const char* name;
        bool over;
        bool down;
        bool enabled;
        int expectedFillAlpha;
        int expectedOutlineAlpha;
    };

    void PrintTo (const ButtonCase& c, std::ostream* os) { *os << c.name; }

    class FlatButton : public ::testing::TestWithParam<ButtonCase> {};
}

TEST_P (FlatButton, FillShowsOnlyWhenHoveredOrPressedInsideAWhiteOutline)
{
    const auto& c = GetParam();
    TQRLNF lookAndFeel;
    juce::TextButton button;
    // The button supplies only its size and enabled state; colour, hover and press reach
    // drawButtonBackground as arguments.
    button.setSize (40, 20);
    button.setEnabled (c.enabled);

    const auto image = RenderHelpers::draw (40, 20, 1.0f, [&] (juce::Graphics& g)
                                            { lookAndFeel.drawButtonBackground (g, button, juce::Colour (0xff2080ffu), c.over, c.down); });

    // The centre samples the fill; (20, 0) on the top edge samples the outline.
    const auto fill = image.getPixelAt (20, 10);
    const auto outline = image.getPixelAt (20, 0);
    EXPECT_NEAR (fill.getAlpha(), c.expectedFillAlpha, 1);

    // With no fill beneath, the outline pixel shows the outline alone and must be white at the
    // expected alpha.
    if (c.expectedFillAlpha == 0)
    {
        EXPECT_NEAR (outline.getAlpha(), c.expectedOutlineAlpha, 1);
        EXPECT_GE (outline.getRed(), 250) << "white outline";
    }
    else
    {
        // Over a fill, the outline must still be whiter than the fill beneath it.
        EXPECT_GT (outline.getRed(), fill.getRed()) << "white outline over the fill";
    }

    // The leftmost and rightmost columns on the middle row must draw the same.
    EXPECT_EQ (image.getPixelAt (0, 10), image.getPixelAt (39, 10)) << "square outline on both sides";
}

// The alphas 204, 128 and 26 are 80 %, 50 % and 10 % of 255, rounded.
INSTANTIATE_TEST_SUITE_P (
    TQRLNF, FlatButton,
    ::testing::Values (
        ButtonCase { "AtRestOnlyTheOutline", false, false, true, 0, 128 },
        ButtonCase { "Hovered", true, false, true, 204, 128 },
        ButtonCase { "Pressed", true, true, true, 128, 128 },
        ButtonCase { "DisabledNearlyInvisibleOutline", false, false, false, 0, 26 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (TQRLNF, ComboBoxOutlinesItsButtonWithoutFocusAndDrawsTwoArrows)
{
    TQRLNF lookAndFeel;
    juce::ComboBox box;
    box.setSize (80, 20);
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff101010u));
    box.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff00ff00u));
    box.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xffff0000u));

    // The button area starts at x 60 and is 20 wide, so its outline runs along x 60 and its arrows
    // sit around x 70.
    const auto image = RenderHelpers::draw (80, 20, 1.0f, [&] (juce::Graphics& g) { lookAndFeel.drawComboBox (g, 80, 20, false, 60, 0, 20, 20, box); });

    EXPECT_EQ (image.getPixelAt (10, 10), juce::Colour (0xff101010u));
    EXPECT_EQ (image.getPixelAt (60, 10), juce::Colour (0xff00ff00u)) << "button outline";
    // Rows 7 and 12 cross the up and down arrows, and row 10 falls in the gap between them.
    EXPECT_EQ (image.getPixelAt (70, 7), juce::Colour (0xffff0000u)) << "up arrow";
    EXPECT_EQ (image.getPixelAt (70, 12), juce::Colour (0xffff0000u)) << "down arrow";
    EXPECT_EQ (image.getPixelAt (70, 10), juce::Colour (0xff101010u)) << "gap between the arrows";
    // The font is 10 pixels high although the box is 20 pixels high.
    EXPECT_FLOAT_EQ (lookAndFeel.getComboBoxFont (box).getHeight(), 10.0f);
}
