/*
 * Tests the About box: its size and transparency, the place, text, font, justification and colour
 * of each label and of the web link, and how clicks are routed. A RecordingOpener records each
 * address or path it is asked to open instead of opening it, so a link click can be compared as a
 * string. Clicks on the labels and on the corners must reach the box itself, whose mouse-up hides
 * it, while a click on the link leaves the box visible. The last test paints the box over red to
 * show that its rounded corners let the background through.
 */
#include "RenderHelpers.h"
#include "WindowTestSupport.h"

#include <About.h>

#include <OrvaneK77RIdentity.h>

using namespace WindowTestSupport;

namespace
{
// Keeps each request as a string so tests can compare what the box asked to open; addresses are
// written with toString (true), which includes the URL's parameters.
struct RecordingOpener : ExternalOpener
{
    void openAddress (const juce::URL& address) override { opened.add (address.toString (true)); }
    void openDocument (const juce::File& document) override { opened.add (document.getFullPathName()); }

    // Every opened address or full path, in the order the calls came.
    juce::StringArray opened;
};
} // namespace

TEST (About, LabelsAndLinkSitAtTheirPlacesWithTheirTexts)
{
    RecordingOpener opener;
    About about (opener);
    EXPECT_EQ (about.getBounds(), juce::Rectangle<int> (0, 0, 450, 300));
    EXPECT_FALSE (about.isOpaque());

    // One row per label: the component, its expected bounds, text, boldness, justification and
    // ARGB text colour; the loop checks every property against each row.
    const struct
    {
        juce::Label& label;
        juce::Rectangle<int> bounds;
        juce::String text;
        bool bold;
        juce::Justification justification;
        juce::uint32 colour;
    } labels[] = {
        { about.getVersionLabel(), { 168, 24, 150, 24 }, "Orvane K77R v. 1.2.0", false, juce::Justification::centredLeft, 0xffaeaeae },
        { about.getNameLabel1(), { 168, 56, 264, 24 }, "Lead Developer", true, juce::Justification::centredLeft, 0xffffffff },
        { about.getRolesLabel1(), { 176, 80, 150, 64 }, "Programming\nGraphics\nCircuit modeling", false, juce::Justification::topLeft, 0xffaeaeae },
        { about.getNameLabel2(), { 168, 152, 240, 24 }, "Product Designer", true, juce::Justification::centredLeft, 0xffffffff },
        { about.getRolesLabel2(), { 176, 176, 150, 64 }, "Concept\nTest, Tuning", false, juce::Justification::topLeft, 0xffaeaeae },
    };

    for (const auto& l : labels)
    {
        // Streaming the text names the failing label in the test output.
        EXPECT_EQ (l.label.getBounds(), l.bounds) << l.text;
        EXPECT_EQ (l.label.getText(), l.text);
        EXPECT_EQ (l.label.getName(), "new label");
        EXPECT_EQ (l.label.getFont().getTypefaceName(), "DejaVu Sans") << l.text;
        EXPECT_EQ (l.label.getFont().isBold(), l.bold) << l.text;
        // All labels share one font height, whether bold or not.
        EXPECT_FLOAT_EQ (l.label.getFont().getHeight(), 15.0f);
        EXPECT_EQ (l.label.getJustificationType(), l.justification) << l.text;
        EXPECT_EQ (l.label.findColour (juce::Label::textColourId), juce::Colour (l.colour)) << l.text;
        EXPECT_FALSE (l.label.isEditable());
        EXPECT_TRUE (l.label.isVisible());
    }

    auto& link = about.getWebLink();
    // The link's text, tooltip and target all come from one constant, so the three checks compare
    // against the same string.
    const juce::String site (OrvaneK77RIdentity::makerSite);
    EXPECT_EQ (link.getBounds(), juce::Rectangle<int> (109, 272, 232, 24));
    EXPECT_EQ (link.getButtonText(), site);
    EXPECT_EQ (link.getTooltip(), site);
    EXPECT_EQ (link.getURL().toString (true), site);
    EXPECT_TRUE (site.contains (".example")) << "the reserved example domain";
    EXPECT_EQ (link.findColour (juce::HyperlinkButton::textColourId), juce::Colour (0xccffffff));

    // The whole address fits in the link's width in the font it is drawn with.
    const auto linkFont = juce::Font (about.getVersionLabel().getFont()).withHeight (14.0f);
    // 230 leaves a margin inside the 232-pixel width of the link.
    EXPECT_LT (linkFont.getStringWidthFloat (site), 230.0f);
}

TEST (About, AClickOnTheTextsClosesTheBoxTheLinkOpensTheSiteAndLeavesItOpen)
{
    RecordingOpener opener;
    About about (opener);
    // getComponentAt returns nothing for a hidden component, so the box is shown before
    // hit-testing.
    about.setVisible (true);

    // Every label lets the click through to the box, which hides on the mouse-up.
    for (auto* label : { &about.getVersionLabel(), &about.getNameLabel1(), &about.getRolesLabel1(), &about.getNameLabel2(), &about.getRolesLabel2() })
    {
        const auto centre = label->getBounds().getCentre();
        // Each label is probed at its centre, a point the label surely covers.
        EXPECT_EQ (about.getComponentAt (centre), &about) << label->getText();
    }

    // The rounded corners leave the panel's pixels visible, but still take the click.
    EXPECT_EQ (about.getComponentAt (1, 1), &about);
    // (449, 299) is the bottom-right pixel of the 450 x 300 box.
    EXPECT_EQ (about.getComponentAt (449, 299), &about);

    auto& link = about.getWebLink();
    EXPECT_EQ (about.getComponentAt (link.getBounds().getCentre()), &link);
    // triggerClick posts the click as a message, so pending messages are delivered before the
    // opener is inspected.
    link.triggerClick();
    RenderHelpers::deliverPendingMessages();
    EXPECT_EQ (opener.opened, juce::StringArray { OrvaneK77RIdentity::makerSite });
    // Opening the site leaves the box shown; only a mouse-up on the box hides it.
    EXPECT_TRUE (about.isVisible());

    // (200, 100) lies inside the box; mouseUpAt builds the event for that point.
    about.mouseUp (mouseUpAt (about, { 200.0f, 100.0f }));
    EXPECT_FALSE (about.isVisible());
}

TEST (About, RoundedCornersShowWhatLiesBeneath)
{
    // Built without an opener, since only its painting is checked here.
    About about;
    // The image matches the box's 450 x 300 bounds, so image pixels and component pixels coincide.
    juce::Image image (juce::Image::ARGB, 450, 300, true, juce::SoftwareImageType());

    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::red);
        // Painting over the red fill means any pixel the box leaves transparent stays red.
        about.paintEntireComponent (g, true);
    }

    // (2, 2) still lies inside the corner's rounding, so it must stay red too.
    for (const auto& corner : { juce::Point<int> (0, 0), { 449, 0 }, { 0, 299 }, { 449, 299 }, { 2, 2 } })
        EXPECT_EQ (image.getPixelAt (corner.x, corner.y), juce::Colours::red) << corner.toString();

    // Inside, the box covers the red.
    for (const auto& inside : { juce::Point<int> (225, 150), { 10, 10 }, { 440, 290 }, { 0, 150 } })
    {
        const auto pixel = image.getPixelAt (inside.x, inside.y);
        // A pixel counts as red when its red channel is above 200 and its green below 50; no pixel
        // inside may be.
        EXPECT_FALSE (pixel.getRed() > 200 && pixel.getGreen() < 50) << inside.toString();
    }
}
