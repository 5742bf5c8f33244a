// The panel painted at its real size against the review composition: the faceplate picture with
// the editor's controls placed and turned as the faceplate's geometry prints them.

#include "PanelTestSupport.h"
#include "RenderHelpers.h"
#include "artwork/PanelGeometry.h"

#include "EditorImages.h"

#include <OrvaneImages.h>

using namespace PanelTestSupport;

namespace
{
struct NoOpener : ExternalOpener
{
    void openAddress (const juce::URL&) override {}
    void openDocument (const juce::File&) override {}
};

/** Knob values in the faceplate's order (Mix, SC HPF, Limit, Compress, Meter, Gain, Ratio,
        Threshold, Limit Level, Limit Recovery, Comp Recovery), each on its knob's grid. */
const double knobValues[] = { 1.0, 0.6, 0.5, 1.0, 0.5, 0.3, 0.5, 0.53328, 0.375, 0.3333, 0.5 };

/** The same settings as host values by parameter index. */
const std::pair<int, float> hostValues[] = {
    { ParameterIndex::mix, 1.0f },
    { ParameterIndex::hpf, 0.6f },
    { ParameterIndex::limit, 0.5f },
    { ParameterIndex::compress, 1.0f },
    { ParameterIndex::meter, 0.5f },
    { ParameterIndex::gain, 0.3f },
    { ParameterIndex::ratio, 0.5f },
    { ParameterIndex::threshold, 0.53328f },
    { ParameterIndex::limitLevel, 0.375f },
    { ParameterIndex::limitRecovery, 0.3333f },
    { ParameterIndex::compRecovery, 0.5f },
};

std::unique_ptr<ImageKnob> makeKnob (PanelGeometry::KnobSize size)
{
    switch (size)
    {
        case PanelGeometry::KnobSize::small:
            return std::make_unique<SmallKnob>();
        case PanelGeometry::KnobSize::mid:
            return std::make_unique<MidKnob>();
        case PanelGeometry::KnobSize::big:
            return std::make_unique<BigKnob>();
    }

    return {};
}

void paintAt (juce::Graphics& g, juce::Component& component, juce::Point<int> origin)
{
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (origin);
    g.reduceClipRegion (component.getLocalBounds());
    component.paintEntireComponent (g, true);
}

/** The review composition: faceplate, knobs by the faceplate's geometry, IN button, meter,
        readout and bar. */
juce::Image composeReview (float meterPosition, const juce::String& highPassText)
{
    return RenderHelpers::draw (PanelGeometry::width, PanelGeometry::height + QJBar::barHeight, 1.0f, [&] (juce::Graphics& g)
                                {
            g.fillAll (juce::Colours::white);
            const auto face = EditorImages::load (OrvaneImages::_k77r_png, OrvaneImages::_k77r_pngSize);
            g.drawImage (face, 0, 0, PanelGeometry::width, PanelGeometry::height, 0, 0, face.getWidth(), face.getHeight());

            int index = 0;

            for (const auto& layout : PanelGeometry::knobs())
            {
                const auto knob = makeKnob (layout.size);
                knob->startAngle = juce::degreesToRadians (layout.startDegrees);
                knob->endAngle = juce::degreesToRadians (layout.endDegrees);
                knob->setValue (knobValues[index++], juce::dontSendNotification);
                paintAt (g, *knob, { layout.x, layout.y });
            }

            InButton in;
            paintAt (g, in, PanelGeometry::inButton.getPosition());

            VertMeter meter;
            meter.indicatorPosition = meterPosition;
            paintAt (g, meter, PanelGeometry::meter.getPosition());

            g.setColour (juce::Colours::white);
            g.setFont (juce::Font (13.0f));
            g.drawText (highPassText, PanelGeometry::hpfLabel.withTrimmedBottom (1), juce::Justification::centredBottom);

            NoOpener opener;
            QJBar bar (opener, {});
            bar.setBounds (0, PanelGeometry::height, PanelGeometry::width, QJBar::barHeight);
            paintAt (g, bar, bar.getPosition()); });
}

/** Pixels that differ by more than a tolerance in any channel. */
int countDifferentPixels (const juce::Image& a, const juce::Image& b, int tolerance)
{
    int count = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (! RenderHelpers::near (a.getPixelAt (x, y), b.getPixelAt (x, y), tolerance))
                ++count;

    return count;
}
} // namespace

TEST (PanelRender, PanelMatchesTheReviewComposition)
{
    auto processor = makeProcessor();

    for (const auto& [index, value] : hostValues)
        processor->getSlotParameter (index)->setValueNotifyingHost (value);

    ManualClock clock;
    PXDK77RUI panel (processor.get(), quietServices (clock));
    panel.updateUI();
    panel.meter->indicatorPosition = 0.62f;

    const auto highPass = panel.hpfLabel->getText();
    EXPECT_TRUE (highPass.endsWith (" Hz")) << highPass;

    const auto painted = RenderHelpers::render (panel);
    const auto review = composeReview (0.62f, highPass);
    ASSERT_EQ (painted.getBounds(), review.getBounds());

    // Probes: faceplate, each knob's centre and a point on its cap's rim, IN button, meter, bar.
    std::vector<juce::Point<int>> probes { { 10, 10 }, { 270, 10 }, { 530, 500 }, { 128, 154 }, { 48, 195 }, { 20, 537 }, { 530, 537 } };

    for (const auto& layout : PanelGeometry::knobs())
    {
        const auto centre = layout.centre().toInt();
        const auto rim = 0.8f * PanelGeometry::radiiFor (layout.size).cap;
        probes.push_back (centre);
        probes.push_back (centre.translated (0, -juce::roundToInt (rim)));
        probes.push_back (centre.translated (juce::roundToInt (rim), 0));
    }

    for (const auto& p : probes)
        EXPECT_TRUE (RenderHelpers::near (painted.getPixelAt (p.x, p.y), review.getPixelAt (p.x, p.y), 8))
            << "at " << p.x << ", " << p.y << ": " << painted.getPixelAt (p.x, p.y).toDisplayString (true) << " vs "
            << review.getPixelAt (p.x, p.y).toDisplayString (true);

    // Overall: only the readout's text may be placed a pixel apart.
    const auto different = countDifferentPixels (painted, review, 24);
    EXPECT_LT (different, 40) << "of " << painted.getWidth() * painted.getHeight();

    // A knob turned elsewhere is caught.
    panel.ratioKnob->setValue (1.0, juce::dontSendNotification);
    EXPECT_GT (countDifferentPixels (RenderHelpers::render (panel), review, 24), 100);
}
