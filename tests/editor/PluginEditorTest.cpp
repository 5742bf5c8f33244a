#include "WindowTestSupport.h"

#include <PluginEditor.h>

using namespace WindowTestSupport;

namespace
{
/** A window on a fresh processor, as a host opens it. */
class PluginEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = makeProcessor();
        editor.reset (dynamic_cast<OrvaneK77RAudioProcessorEditor*> (processor->createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
    }

    void TearDown() override
    {
        // As a host closes it.
        processor->editorBeingDeleted (editor.get());
        editor.reset();
        processor.reset();
    }

    juce::AudioProcessorEditor::ParameterControlHighlightInfo highlight (int index, bool on, juce::Colour colour = {})
    {
        return { index, on, colour };
    }

    std::unique_ptr<OrvaneK77RAudioProcessor> processor;
    std::unique_ptr<OrvaneK77RAudioProcessorEditor> editor;
};

/** Counts the paints of a component by painting over it. */
struct PaintCounter : juce::Component
{
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};
} // namespace

TEST_F (PluginEditorTest, EveryHostFormatGetsTheWindow)
{
    for (auto wrapper : { juce::AudioProcessor::wrapperType_VST, juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_AudioUnit, juce::AudioProcessor::wrapperType_AAX, juce::AudioProcessor::wrapperType_Standalone })
    {
        auto other = OrvaneK77RAudioProcessor::create (wrapper);
        EXPECT_TRUE (other->hasEditor());
        std::unique_ptr<juce::AudioProcessorEditor> window (other->createEditor());
        EXPECT_NE (dynamic_cast<OrvaneK77RAudioProcessorEditor*> (window.get()), nullptr);
        EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (0, 0, 540, 573));
        other->editorBeingDeleted (window.get());
    }
}

TEST_F (PluginEditorTest, ChildrenLieAtTheirPlacesPanelToolbarAboutFromBottomToTop)
{
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 540, 573));
    EXPECT_FALSE (editor->isResizable());

    auto& panel = editor->getPanel();
    auto& toolbar = editor->getToolbar();
    auto& about = editor->getAbout();

    EXPECT_EQ (toolbar.getBounds(), juce::Rectangle<int> (0, 0, 540, 24));
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 24, 540, 549));
    EXPECT_EQ (about.getBounds(), juce::Rectangle<int> (45, 136, 450, 300));

    ASSERT_EQ (editor->getNumChildComponents(), 3);
    EXPECT_EQ (editor->getChildComponent (0), &panel);
    EXPECT_EQ (editor->getChildComponent (1), &toolbar);
    EXPECT_EQ (editor->getChildComponent (2), &about);

    EXPECT_TRUE (panel.isVisible());
    EXPECT_TRUE (toolbar.isVisible());
    EXPECT_FALSE (about.isVisible());

    // Both ask this window for the About box.
    EXPECT_EQ (toolbar.dialogListener, editor.get());
    EXPECT_EQ (panel.dialogListener, editor.get());

    // The distributor bar lies along the window's bottom edge.
    EXPECT_EQ (editor->getLocalArea (panel.distributorBar.get(), panel.distributorBar->getLocalBounds()),
               juce::Rectangle<int> (0, 549, 540, 24));
}

TEST_F (PluginEditorTest, TheWindowKeepsItsOneSizeWhateverItsParentSizesItTo)
{
    // As a host's wrapper scales the window: its whole-pixel area in the parent brought back
    // through the scale it had (larger by a pixel at most scales), then the new scale, then that
    // size.
    juce::Component parent;
    parent.addAndMakeVisible (*editor);

    for (auto scale : { 1.25f, 2.0f, 1.75f, 1.1f, 1.0f, 1.3f, 1.0f })
    {
        const auto area = parent.getLocalArea (editor.get(), editor->getLocalBounds());
        const auto previous = editor->getLocalArea (&parent, area);
        editor->setScaleFactor (scale);
        editor->setBounds (previous.withPosition (0, 0));

        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 540, 573)) << "at scale " << scale << ": " << editor->getBounds().toString();
        EXPECT_EQ (editor->getPanel().getBounds(), juce::Rectangle<int> (0, 24, 540, 549)) << scale;
    }

    for (auto size : { juce::Rectangle<int> (0, 0, 541, 574), juce::Rectangle<int> (0, 0, 30000, 30000), juce::Rectangle<int> (0, 0, 1, 1) })
    {
        editor->setBounds (size);
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 540, 573)) << size.toString() << ": " << editor->getBounds().toString();
    }

    parent.removeChildComponent (editor.get());
}

TEST_F (PluginEditorTest, AboutBoxOpensFromMenuAndLogosAndClosesOnAClick)
{
    auto& about = editor->getAbout();

    editor->dialogOpen (1);
    EXPECT_FALSE (about.isVisible());

    editor->getToolbar().menuItemChosen (TopToolbar::aboutItem, editor->getToolbar().readMenuState());
    EXPECT_TRUE (about.isVisible());
    editor->dialogOpen (0);
    EXPECT_TRUE (about.isVisible());
    EXPECT_EQ (editor->getNumChildComponents(), 3) << "one box, shown again";
    EXPECT_EQ (about.getVersionLabel().getText(), "Orvane K77R v. 1.2.0");

    editor->dialogClose (1);
    EXPECT_TRUE (about.isVisible());
    editor->dialogClose (0);
    EXPECT_FALSE (about.isVisible());

    // The panel's logos.
    editor->getPanel().buttonClicked (editor->getPanel().aboutButton.get());
    EXPECT_TRUE (about.isVisible());

    // Not modal: the controls outside the box still take their clicks.
    editor->setVisible (true);

    for (auto* control : { static_cast<juce::Component*> (editor->getPanel().mixKnob.get()),
                           static_cast<juce::Component*> (&editor->getPanel().distributorBar->getMenuButton()),
                           static_cast<juce::Component*> (&editor->getToolbar().getSlotBButton()) })
    {
        const auto centre = editor->getLocalArea (control, control->getLocalBounds()).getCentre();
        EXPECT_FALSE (about.getBounds().contains (centre));
        EXPECT_EQ (editor->getComponentAt (centre), control);
        EXPECT_FALSE (control->isCurrentlyBlockedByAnotherModalComponent());
    }

    // Over the box, its texts pass the click to the box, which closes.
    const auto onName = editor->getLocalArea (&about.getNameLabel1(), about.getNameLabel1().getLocalBounds()).getCentre();
    EXPECT_EQ (editor->getComponentAt (onName), &about);
    about.mouseUp (mouseUpAt (about, about.getLocalPoint (editor.get(), onName).toFloat()));
    EXPECT_FALSE (about.isVisible());
}

TEST_F (PluginEditorTest, HostHighlightsAreStoredReplacedAndRemovedAndEveryCallRepaintsThePanel)
{
    auto& panel = editor->getPanel();
    const auto red = juce::Colour (0xffff0000), blue = juce::Colour (0xff0000ff);

    editor->setControlHighlight (highlight (6, true, red));
    editor->setControlHighlight (highlight (6, true, blue));
    ASSERT_EQ (panel.highlights.size(), 1u);
    EXPECT_EQ (panel.highlights.at (6).colour, blue);
    EXPECT_EQ (panel.highlights.at (6).bounds, panel.ratioKnob->getBounds());
    EXPECT_EQ (panel.highlights.at (6).bounds, juce::Rectangle<int> (390, 88, 120, 120));

    editor->setControlHighlight (highlight (11, true, red));
    EXPECT_EQ (panel.highlights.at (11).bounds, panel.inButton->getBounds());

    // No control for the side-chain switch or unknown indices; removing twice is harmless.
    for (int index : { 12, 13, -1 })
        editor->setControlHighlight (highlight (index, true, red));

    EXPECT_EQ (panel.highlights.size(), 2u);

    editor->setControlHighlight (highlight (6, false));
    editor->setControlHighlight (highlight (6, false));
    editor->setControlHighlight (highlight (12, false));
    ASSERT_EQ (panel.highlights.size(), 1u);
    EXPECT_EQ (panel.highlights.count (11), 1u);

    // Each call repaints the whole panel: a transparent component over it sees the repaint.
    PaintCounter counter;
    counter.setInterceptsMouseClicks (false, false);
    panel.addAndMakeVisible (counter);
    counter.setBounds (panel.getLocalBounds());
    panel.setVisible (true);

    juce::Image image (juce::Image::ARGB, 540, 573, true);
    juce::Graphics g (image);

    for (const auto& info : { highlight (12, true, red), highlight (3, true, red), highlight (3, false) })
    {
        editor->setControlHighlight (info);
        counter.paints = 0;
        editor->paintEntireComponent (g, false);
        EXPECT_EQ (counter.paints, 1);
    }

    panel.removeChildComponent (&counter);
}

TEST_F (PluginEditorTest, ControlQueriesAnswerTheBoundParameterOrMinusOne)
{
    auto& panel = editor->getPanel();

    const std::pair<juce::Component*, int> bound[] = {
        { panel.mixKnob.get(), 0 },
        { panel.hpfKnob.get(), 1 },
        { panel.limitKnob.get(), 2 },
        { panel.compressKnob.get(), 3 },
        { panel.meterKnob.get(), 4 },
        { panel.gainKnob.get(), 5 },
        { panel.ratioKnob.get(), 6 },
        { panel.thresholdKnob.get(), 7 },
        { panel.compRecoveryKnob.get(), 8 },
        { panel.limitLevelKnob.get(), 9 },
        { panel.limitRecoveryKnob.get(), 10 },
        { panel.inButton.get(), 11 },
    };

    for (const auto& [control, index] : bound)
        EXPECT_EQ (editor->getControlParameterIndex (*control), index);

    for (auto* other : { static_cast<juce::Component*> (editor.get()), static_cast<juce::Component*> (&panel), static_cast<juce::Component*> (&editor->getToolbar()), static_cast<juce::Component*> (&editor->getToolbar().getMenuButton()), static_cast<juce::Component*> (&editor->getAbout()), static_cast<juce::Component*> (panel.meter.get()), static_cast<juce::Component*> (panel.distributorBar.get()) })
        EXPECT_EQ (editor->getControlParameterIndex (*other), -1);
}

TEST_F (PluginEditorTest, ASlotSwitchFromTheToolbarReachesThePanelAndTheHost)
{
    RecordingListener host (*processor);

    // B with another ratio; the panel shows it at its next refresh.
    editor->getToolbar().buttonClicked (&editor->getToolbar().getSlotBButton());
    processor->getSlotParameter (ParameterIndex::ratio)->setValueNotifyingHost (1.0f);
    editor->getPanel().updateUI();
    EXPECT_DOUBLE_EQ (editor->getPanel().ratioKnob->getValue(), 1.0);

    host.clear();
    editor->getToolbar().buttonClicked (&editor->getToolbar().getSlotAButton());
    editor->getPanel().updateUI();
    EXPECT_DOUBLE_EQ (editor->getPanel().ratioKnob->getValue(), 0.5);
    EXPECT_GE (host.changes, 1);

    bool ratioSent = false;

    for (const auto& [index, value] : host.values)
        ratioSent = ratioSent || (index == ParameterIndex::ratio && value == 0.5f);

    EXPECT_TRUE (ratioSent) << "the host hears slot A's ratio";
}

TEST (PluginEditorFonts, WindowTextsUseTheCompiledInDejaVuFacesWhileAWindowExists)
{
    auto processor = makeProcessor();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    juce::Typeface::Ptr plain, bold;

    {
        const auto fonts = EditorFonts::share();
        plain = fonts->getPlainTypeface();
        bold = fonts->getBoldTypeface();
    }

    ASSERT_NE (plain, nullptr);
    ASSERT_NE (bold, nullptr);
    EXPECT_EQ (plain->getName(), "DejaVu Sans");
    EXPECT_EQ (bold->getName(), "DejaVu Sans");
    EXPECT_EQ (bold->getStyle(), "Bold");

    // Texts drawn in a plain font anywhere in the window (menus, the panel's readout) resolve to
    // the faces compiled in, not to whatever the machine has installed.
    EXPECT_EQ (juce::Font (13.0f).getTypefacePtr(), plain);
    EXPECT_EQ (juce::Font (17.0f, juce::Font::bold).getTypefacePtr(), bold);

    auto* window = dynamic_cast<OrvaneK77RAudioProcessorEditor*> (editor.get());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getPanel().hpfLabel->getFont().getTypefacePtr(), plain);

    // With the last window gone, the framework's own default comes back.
    processor->editorBeingDeleted (editor.get());
    editor.reset();
    EXPECT_NE (juce::Font (13.0f).getTypefacePtr(), plain);
}

TEST_F (PluginEditorTest, NewVersionLinkShowsEveryVersionTextOfUpToEightCharactersWhole)
{
    auto& link = *editor->getPanel().newVersionLink;

    // The face the window draws the link with: the compiled-in DejaVu Sans.
    const auto font = link.getTextFont();
    ASSERT_NE (font.getTypefacePtr(), nullptr);
    EXPECT_EQ (font.getTypefacePtr()->getName(), "DejaVu Sans");
    EXPECT_FLOAT_EQ (font.getHeight(), 14.7f);

    // The text as the link draws it: one line in its width less a pixel each side, cut with an
    // ellipsis when it does not fit.
    const auto drawnText = [&font] (const juce::String& text, int linkWidth)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, (float) linkWidth - 2.0f, true);
        juce::String drawn;

        for (const auto& glyph : glyphs)
            drawn += juce::String::charToString (glyph.getCharacter());

        return drawn;
    };

    struct Case
    {
        const char* version;
        bool whole; // false: may end in an ellipsis
    };

    const Case cases[] = {
        { "1.3.0", true },
        { "1.10.12", true },
        { "10.10.10", true },
        { "99.99.99", true },
        { "88888888", true },
        { "2.0.0-rc", true },
        { "3.0beta2", true },
        { "1.10.12-beta3", false },
        { "2026.12.13-nightly", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.version);
        const auto outcome = NewVersionCheck::evaluate ("<versions><orvane_k77r>" + juce::String (c.version) + "</orvane_k77r></versions>",
                                                        "orvane_k77r",
                                                        "1.2.0");
        ASSERT_TRUE (outcome.newVersionAvailable);
        link.setButtonText (outcome.linkText);

        const auto whole = "version " + juce::String (c.version) + " available";
        const auto drawn = drawnText (link.getButtonText(), link.getWidth());

        if (c.whole)
            EXPECT_EQ (drawn, whole);
        else
            EXPECT_TRUE (drawn == whole || (drawn.endsWith ("...") && drawn.length() > 8)) << drawn;
    }

    // The measure above sees a cut: the same text with an eight-character version, given only 150
    // pixels, comes back ending in an ellipsis. So the whole texts above fit the link's width.
    EXPECT_TRUE (drawnText ("version 10.10.10 available", 150).endsWith ("..."));

    // The link lies on the faceplate, clear of the screw at its bottom right (x 520 and beyond).
    EXPECT_TRUE (juce::Rectangle<int> (0, 0, 520, PXDK77RUI::faceplateHeight).contains (link.getBounds()));
}
