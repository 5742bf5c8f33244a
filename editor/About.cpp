/*
 * Builds the About box. The constructor makes five read-only labels through makeLabel, a link
 * whose clicks go to an ExternalOpener, and three images decoded from embedded PNGs. The labels
 * let clicks through, so mouseUp hides the box. paint clips to the rounded outline before drawing
 * anything, and resized places every child at fixed pixel positions sized for the 450 x 300 box.
 * The shared fonts member is set up before the constructor body runs, which matters because every
 * label's font comes from it.
 */
#include "About.h"

#include "EditorImages.h"

#include <OrvaneImages.h>
#include <OrvaneK77RIdentity.h>

namespace
{
// ARGB colours: the top byte is alpha, so linkText is white at 0xcc of 0xff opacity and the others
// are opaque.
constexpr juce::uint32 greyText = 0xffaeaeae;
constexpr juce::uint32 boxFill = 0xff454545;
constexpr juce::uint32 linkText = 0xccffffff;
constexpr float textHeight = 15.0f;
constexpr float linkTextHeight = 14.0f;

// Makes a non-editable label, adds it to the box as a visible child and returns ownership. The
// caller must keep the pointer alive as long as the box, since a component only refers to its
// children.
std::unique_ptr<juce::Label> makeLabel (juce::Component& box, const juce::String& text, const juce::Font& font, juce::Justification justification, juce::uint32 colour)
{
    auto label = std::make_unique<juce::Label> ("new label", juce::translate (text));
    label->setFont (font);
    label->setJustificationType (justification);
    label->setEditable (false, false, false);
    label->setColour (juce::Label::textColourId, juce::Colour (colour));
    label->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    box.addAndMakeVisible (*label);
    return label;
}
} // namespace

// The tooltip shows the full address, and the button keeps the same address as its URL for clicked
// to hand on.
About::WebLink::WebLink (const juce::String& address, ExternalOpener& openerToUse)
    : juce::HyperlinkButton (address, juce::URL (address)),
      opener (openerToUse)
{
    setTooltip (address);
}

// Replaces the framework's own launch, so the address reaches only the opener, which decides
// whether to open it.
void About::WebLink::clicked()
{
    opener.openAddress (getURL());
}

// Delegates to the process-wide desktop opener, a function-local static that outlives any box.
About::About()
    : About (ExternalOpener::getDefault())
{
}

About::About (ExternalOpener& opener)
{
    // The version label starts empty; its text is filled in at the end of the constructor.
    versionLabel = makeLabel (*this, {}, fonts->plain (textHeight), juce::Justification::centredLeft, greyText);
    nameLabel1 = makeLabel (*this, firstCreditName, fonts->bold (textHeight), juce::Justification::centredLeft, 0xffffffff);
    rolesLabel1 = makeLabel (*this, "Programming\nGraphics\nCircuit modeling", fonts->plain (textHeight), juce::Justification::topLeft, greyText);
    nameLabel2 = makeLabel (*this, secondCreditName, fonts->bold (textHeight), juce::Justification::centredLeft, 0xffffffff);
    rolesLabel2 = makeLabel (*this, "Concept\nTest, Tuning", fonts->plain (textHeight), juce::Justification::topLeft, greyText);

    webLink = std::make_unique<WebLink> (OrvaneK77RIdentity::makerSite, opener);
    webLink->setColour (juce::HyperlinkButton::textColourId, juce::Colour (linkText));
    auto linkFont = fonts->plain (linkTextHeight);
    linkFont.setUnderline (true);
    webLink->setFont (linkFont, false);
    addAndMakeVisible (*webLink);

    backgroundImage = EditorImages::load (OrvaneImages::aboutBackground_png, OrvaneImages::aboutBackground_pngSize);
    tqrLogoImage = EditorImages::load (OrvaneImages::tqrlogo_png, OrvaneImages::tqrlogo_pngSize);
    orvaneLogoImage = EditorImages::load (OrvaneImages::orvaneAudioLogo_png, OrvaneImages::orvaneAudioLogo_pngSize);

    // A click on any text reaches the box, which then hides; the link keeps its own clicks.
    for (auto* label : { versionLabel.get(), nameLabel1.get(), rolesLabel1.get(), nameLabel2.get(), rolesLabel2.get() })
        label->setInterceptsMouseClicks (false, false);

    // setSize calls resized, which dereferences every label and the link, so it must come after
    // all of them exist.
    setSize (boxWidth, boxHeight);
    versionLabel->setText (juce::String (OrvaneK77RIdentity::pluginName) + " v. " + OrvaneK77RIdentity::versionText,
                           juce::dontSendNotification);
}

About::~About() = default;

void About::mouseUp (const juce::MouseEvent&)
{
    setVisible (false);
}

void About::focusLost (FocusChangeType)
{
}

void About::paint (juce::Graphics& g)
{
    juce::Path outline;
    outline.addRoundedRectangle (0.0f, 0.0f, (float) getWidth(), (float) getHeight(), cornerSize, cornerSize);
    // Clipping before any drawing keeps the fill and all three images inside the rounded corners.
    g.reduceClipRegion (outline);

    g.fillAll (juce::Colour (boxFill));
    g.setColour (juce::Colours::black);
    g.drawImage (backgroundImage, 0, 0, juce::roundToInt (1.0 * getWidth()), juce::roundToInt (1.0 * getHeight()), 0, 0, backgroundImage.getWidth(), backgroundImage.getHeight());
    // The logos are scaled from their full source size into fixed rectangles, whatever their pixel
    // size.
    g.drawImage (tqrLogoImage, 29, 81, 90, 36, 0, 0, tqrLogoImage.getWidth(), tqrLogoImage.getHeight());
    g.drawImage (orvaneLogoImage, 5, 177, 138, 32, 0, 0, orvaneLogoImage.getWidth(), orvaneLogoImage.getHeight());
}

void About::resized()
{
    versionLabel->setBounds (168, 24, 150, 24);
    nameLabel1->setBounds (168, 56, 264, 24);
    rolesLabel1->setBounds (176, 80, 150, 64);
    nameLabel2->setBounds (168, 152, 240, 24);
    rolesLabel2->setBounds (176, 176, 150, 64);
    // Centres the link horizontally: for the 450-pixel box, 225 - 116 = 109, so its 232 pixels
    // span 109 to 341.
    webLink->setBounds (juce::roundToInt (0.5 * getWidth()) - 116, 272, 232, 24);
}
