/*
 * Draws the faceplate and the hover highlight of its logos. faceplate layers a brushed plate,
 * corner screws, title, logos, the IN window, the meter's scale and each knob's ticks, labels and
 * legend, placing everything from PanelGeometry so the print lines up with the control pictures.
 * drawPanelLogos is shared: the faceplate draws it at the aboutButton's position, and
 * logosHighlight draws it at its own origin on a canvas of the aboutButton's size, so both sets of
 * shapes have the same layout. The brushing comes from a fixed-seed Random, so the plate is the
 * same on every run.
 */
#include "EditorArtwork.h"

namespace EditorArtwork
{
    using PanelGeometry::Knob;

    namespace
    {
        const juce::Colour ink (0xffeeebe3);         // the faceplate's white print
        const juce::Colour softInk (0xffb9b6ae);     // secondary print: scale labels
        const juce::Colour plateTop (0xff1d1e21);
        const juce::Colour plateBottom (0xff131416);

        juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
        {
            // Angle 0 points straight up and angles grow clockwise because y grows downward: an
            // angle of pi/2 gives centre + (radius, 0).
            return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
        }

        void drawBrushedPlate (juce::Graphics& g, juce::Rectangle<float> area)
        {
            g.setGradientFill (juce::ColourGradient (plateTop, 0.0f, area.getY(), plateBottom, 0.0f, area.getBottom(), false));
            g.fillRect (area);

            // Horizontal brushing: many faint streaks of random length.
            ArtworkKit::Random random (20240611u);

            for (int i = 0; i < 5200; ++i)
            {
                const auto y = random.between (area.getY(), area.getBottom());
                const auto length = random.between (20.0f, 180.0f);
                // Starting as far left as area.getX() - length lets streaks enter from beyond the
                // left edge; anything past the right edge falls outside the canvas.
                const auto x = random.between (area.getX() - length, area.getRight());
                // A coin flip picks a light or a dark streak, so the brushing adds texture without
                // shifting the plate's overall shade much.
                const auto light = random.next() < 0.5f;
                g.setColour ((light ? juce::Colours::white : juce::Colours::black).withAlpha (random.between (0.012f, 0.035f)));
                g.fillRect (x, y, length, 0.5f);
            }

            // A bevel round the edge.
            g.setColour (juce::Colours::white.withAlpha (0.10f));
            // Light lines on the top and left edges and dark ones on the bottom and right give the
            // plate a bevel lit from the upper left.
            g.fillRect (area.getX(), area.getY(), area.getWidth(), 1.0f);
            g.fillRect (area.getX(), area.getY(), 1.0f, area.getHeight());
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.fillRect (area.getX(), area.getBottom() - 1.0f, area.getWidth(), 1.0f);
            g.fillRect (area.getRight() - 1.0f, area.getY(), 1.0f, area.getHeight());
        }

        void drawScrew (juce::Graphics& g, juce::Point<float> centre, float slotAngle)
        {
            const auto r = 5.0f;
            g.setColour (juce::Colours::black.withAlpha (0.55f));
            // The shadow is a circle of radius 5.5 centred 1 pixel below the screw.
            g.fillEllipse (centre.x - r - 0.5f, centre.y - r + 0.5f, 2.0f * r + 1.0f, 2.0f * r + 1.0f);

            juce::ColourGradient head (juce::Colour (0xffc9ccd1), centre.translated (-0.4f * r, -0.5f * r),
                                       juce::Colour (0xff3c3e42), centre.translated (r, r), true);
            g.setGradientFill (head);
            g.fillEllipse (ArtworkKit::circle (centre, r));

            for (auto angle : { slotAngle, slotAngle + juce::MathConstants<float>::halfPi })
            {
                juce::Path slot;
                // The slot is centred on the origin (7.5 long, 1.1 wide), so rotating it before
                // translating turns it about its own middle; the two angles a quarter turn apart
                // make a cross.
                slot.addRectangle (-0.75f * r, -0.55f, 1.5f * r, 1.1f);
                slot.applyTransform (juce::AffineTransform::rotation (angle).translated (centre));
                g.setColour (juce::Colour (0xff1a1b1d));
                g.fillPath (slot);
            }
        }

        void drawRecess (juce::Graphics& g, juce::Rectangle<float> area, float corner)
        {
            g.setColour (juce::Colour (0xff0c0d0e));
            g.fillRoundedRectangle (area, corner);
            g.setColour (juce::Colours::black.withAlpha (0.6f));
            // A dark inner outline deepens the edge, and the faint light outline, 0.5 larger and
            // 0.5 lower, reads as a lit lower lip.
            g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
            g.setColour (juce::Colours::white.withAlpha (0.09f));
            g.drawRoundedRectangle (area.expanded (0.5f).translated (0.0f, 0.5f), corner + 0.5f, 0.6f);
        }

        void drawKnobScale (juce::Graphics& g, const Knob& knob, const ArtworkKit::Fonts& fonts)
        {
            const auto radii = PanelGeometry::radiiFor (knob.size);
            const auto c = knob.centre();

            for (int mark = 0; mark < knob.numMarks; ++mark)
            {
                // A mark is major when its index is listed in majorMarks; major marks reach out to
                // tickOuter, are thicker and use full ink.
                const bool major = std::find (knob.majorMarks.begin(), knob.majorMarks.end(), mark) != knob.majorMarks.end();
                const auto angle = knob.markAngle (mark);
                juce::Path line;
                line.startNewSubPath (polar (c, radii.tickInner, angle));
                line.lineTo (polar (c, major ? radii.tickOuter : radii.minorOuter, angle));
                g.setColour (major ? ink : ink.withAlpha (0.75f));
                g.strokePath (line, juce::PathStrokeType (major ? 1.1f : 0.75f));
            }

            const auto labelFont = fonts.bold (radii.labelFont);
            const auto unitFont = fonts.bold (radii.labelFont * 0.8f);
            const auto spacing = 0.04f;

            for (const auto& label : knob.labels)
            {
                // A label may carry its unit on a second, smaller line ("200\nmS").
                const auto lines = juce::StringArray::fromLines (label.text);
                const auto valueCap = ArtworkKit::capHeight (labelFont);
                const auto unitCap = ArtworkKit::capHeight (unitFont);
                const auto lineGap = 0.45f * valueCap;
                const bool twoLines = lines.size() > 1;
                // The label's box is as wide as its widest line and as tall as the cap heights
                // plus the gap between them.
                const auto width = juce::jmax (ArtworkKit::textWidth (lines[0], labelFont, spacing),
                                               twoLines ? ArtworkKit::textWidth (lines[1], unitFont, spacing) : 0.0f);
                const auto height = twoLines ? valueCap + lineGap + unitCap : valueCap;

                // Push the label out until its nearest edge clears the scale.
                const auto angle = knob.markAngle (label.mark);
                // The reach adds half the box's extent along the radius: straight up (angle 0) it
                // adds half the height, so the bottom edge sits at radii.label; at pi/2 it adds
                // half the width, so the left edge sits there.
                const auto reach = radii.label + 0.5f * std::abs (std::sin (angle)) * width
                                 + 0.5f * std::abs (std::cos (angle)) * height;
                const auto centre = polar (c, reach, angle);

                g.setColour (softInk);

                if (twoLines)
                {
                    // The box is centred on the polar point; the first line is centred half a cap
                    // below its top and the second a gap below the first.
                    const auto top = centre.y - 0.5f * height;
                    ArtworkKit::drawCentredText (g, lines[0], labelFont, { centre.x, top + 0.5f * valueCap }, spacing);
                    ArtworkKit::drawCentredText (g, lines[1], unitFont, { centre.x, top + valueCap + lineGap + 0.5f * unitCap }, spacing);
                }
                else
                {
                    ArtworkKit::drawCentredText (g, lines[0], labelFont, centre, spacing);
                }
            }

            g.setColour (ink);
            // The legend is centred on the knob's x at the row knob.legendY, with wider spacing
            // than the scale labels.
            ArtworkKit::drawCentredText (g, knob.legend, fonts.bold (radii.legendFont), { c.x, knob.legendY }, 0.14f);
        }

        void drawMeterScale (juce::Graphics& g, const ArtworkKit::Fonts& fonts)
        {
            const auto meter = PanelGeometry::meter.toFloat();
            // The recess is the meter area shrunk by 0.5 and cut to 49 wide, with the numbers
            // drawn to its right.
            drawRecess (g, meter.reduced (0.5f, 0.5f).withWidth (49.0f), 5.0f);

            const auto font = fonts.bold (6.5f);
            const auto numbersX = meter.getX() + 61.0f;

            for (int db = -15; db <= 15; db += 5)
            {
                // The rows are the same ones meterBack uses, shifted down by the meter area's top.
                const auto y = meter.getY() + PanelGeometry::meterRowForDb ((float) db);
                // Positive values get a plus sign, zero is plain "0", and negative values get a
                // prefix character before their magnitude.
                const auto text = db > 0 ? "+" + juce::String (db) : (db < 0 ? juce::String::fromUTF8 ("\xe2\x88\x92") + juce::String (-db) : juce::String ("0"));
                g.setColour (db > 0 ? juce::Colour (0xffe0705c) : softInk);
                ArtworkKit::drawCentredText (g, text, font, { numbersX, y });
                g.setColour (ink.withAlpha (0.5f));
                // A short tick from x + 50 to x + 53 bridges the recess's edge and the numbers
                // centred at x + 61.
                g.fillRect (meter.getX() + 50.0f, y - 0.35f, 3.0f, 0.7f);
            }

            g.setColour (ink);
            ArtworkKit::drawCentredText (g, "dB", fonts.bold (8.0f), { meter.getX() + 25.0f, meter.getY() - 7.0f }, 0.06f);
        }

        void drawTitle (juce::Graphics& g, const ArtworkKit::Fonts& fonts)
        {
            const auto left = 21.0f;
            g.setColour (ink);
            // The returned width places the model text 9 pixels after the name, so it follows any
            // change to the name's font or spacing.
            const auto orvaneWidth = ArtworkKit::drawTextFrom (g, "ORVANE", fonts.bold (19.0f), { left, 32.0f }, 0.12f);
            g.setColour (juce::Colour (0xffe4573d));
            ArtworkKit::drawTextFrom (g, "K77R", fonts.plain (19.0f), { left + orvaneWidth + 9.0f, 32.0f }, 0.08f);

            g.setColour (softInk);
            ArtworkKit::drawTextFrom (g, juce::String::fromUTF8 ("COMPRESSOR  \xc2\xb7  LIMITER"), fonts.bold (6.5f), { left, 50.0f }, 0.3f);
        }
    }

    void drawPanelLogos (juce::Graphics& g, juce::Point<float> origin, juce::Colour colour, const ArtworkKit::Fonts& fonts)
    {
        g.setColour (colour);

        // The maker's mark: its name in an outlined ellipse.
        const juce::Rectangle<float> ellipse (origin.x + 3.0f, origin.y + 8.0f, 58.0f, 21.0f);
        g.drawEllipse (ellipse, 1.1f);
        ArtworkKit::drawCentredText (g, "ORVANE", fonts.bold (7.2f), ellipse.getCentre(), 0.16f);

        // The in-house mark: TQR over a short rule.
        const juce::Point<float> tqr (origin.x + 83.0f, origin.y + 17.0f);
        ArtworkKit::drawCentredText (g, "TQR", fonts.bold (13.0f), tqr, 0.02f);
        g.fillRect (tqr.x - 15.0f, tqr.y + 7.5f, 30.0f, 1.0f);
    }

    juce::Image faceplate (const ArtworkKit::Fonts& fonts)
    {
        ArtworkKit::Canvas canvas (PanelGeometry::width, PanelGeometry::height);
        auto& g = canvas.g;
        const juce::Rectangle<float> plate (0.0f, 0.0f, (float) PanelGeometry::width, (float) PanelGeometry::height);

        drawBrushedPlate (g, plate);

        // Screws sit 11 pixels in from each corner, with different slot angles.
        drawScrew (g, { 11.0f, 11.0f }, 0.35f);
        drawScrew (g, { plate.getRight() - 11.0f, 11.0f }, 1.1f);
        drawScrew (g, { 11.0f, plate.getBottom() - 11.0f }, 0.8f);
        drawScrew (g, { plate.getRight() - 11.0f, plate.getBottom() - 11.0f }, 0.15f);

        drawTitle (g, fonts);
        // The printed logos go at the aboutButton's top-left in 82% ink; logosHighlight draws the
        // same shapes in brighter white.
        drawPanelLogos (g, PanelGeometry::aboutButton.getPosition().toFloat(), ink.withAlpha (0.82f), fonts);

        // The window behind the IN switch.
        const auto inWindow = PanelGeometry::inButton.toFloat().expanded (2.0f, 1.0f);
        drawRecess (g, inWindow, 8.0f);
        g.setColour (ink);
        ArtworkKit::drawCentredText (g, "IN", fonts.bold (9.0f), { inWindow.getCentreX(), inWindow.getBottom() + 9.0f }, 0.2f);

        drawMeterScale (g, fonts);

        // A rule between the detector controls and the limiter and recovery row.
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        // A dark 0.75-pixel line with a faint light one just below it reads as an engraved groove,
        // inset 20 from each side.
        g.fillRect (20.0f, 341.0f, plate.getWidth() - 40.0f, 0.75f);
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.fillRect (20.0f, 341.75f, plate.getWidth() - 40.0f, 0.75f);

        // The knob scales are drawn last, over the brushing and the rule.
        for (const auto& knob : PanelGeometry::knobs())
            drawKnobScale (g, knob, fonts);

        return canvas.image;
    }

    juce::Image logosHighlight (const ArtworkKit::Fonts& fonts)
    {
        const auto area = PanelGeometry::aboutButton;
        ArtworkKit::Canvas canvas (area.getWidth(), area.getHeight());
        auto& g = canvas.g;

        // A faint glow behind the logos, then the logos in full white over the printed ones.
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.10f), 0.5f * (float) area.getWidth(), 0.5f * (float) area.getHeight(),
                                                 juce::Colours::white.withAlpha (0.0f), 0.0f, 0.5f * (float) area.getHeight(), true));
        g.fillRoundedRectangle (0.0f, 0.0f, (float) area.getWidth(), (float) area.getHeight(), 6.0f);
        // The logos are drawn at this canvas's own origin, matching their layout within the
        // aboutButton's area on the faceplate.
        drawPanelLogos (g, {}, juce::Colours::white.withAlpha (0.75f), fonts);
        return canvas.image;
    }
}
