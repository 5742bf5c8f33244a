/*
 * Draws the knob, IN lamp and meter pictures, each on an ArtworkKit::Canvas whose coordinates are
 * the on-screen area's pixels. A knob is three layers of the same square size taken from
 * PanelGeometry::radiiFor: knobBottom gives the shadow, skirt and a dark groove just wider than
 * the cap, knobMiddle the fluted cap with its pointer, and knobTop a light overlay clipped to the
 * cap. The meter is split the same way: meterBack draws the lit scale at rows from
 * PanelGeometry::meterRowForDb, and meterOverlay draws a bezel whose face area is left
 * transparent. Both meter pictures use the shared meterBezel and meterFace rectangles, so their
 * edges coincide.
 */
#include "EditorArtwork.h"

namespace EditorArtwork
{
    using ArtworkKit::circle;
    using PanelGeometry::KnobSize;

    namespace
    {
        // Number of grip flutes around the cap for each knob size; the trailing return gives 18
        // for any value outside the three named sizes.
        int flutesFor (KnobSize size)
        {
            switch (size)
            {
                case KnobSize::small: return 18;
                case KnobSize::mid:   return 24;
                case KnobSize::big:   return 32;
            }

            return 18;
        }
    }

    juce::Image knobBottom (KnobSize size)
    {
        const auto radii = PanelGeometry::radiiFor (size);
        const auto s = (float) radii.componentSize;
        // Every knob layer uses the same square canvas of radii.componentSize with its centre in
        // the middle, so the three layers line up when stacked.
        ArtworkKit::Canvas canvas (radii.componentSize, radii.componentSize);
        auto& g = canvas.g;
        const juce::Point<float> c (0.5f * s, 0.5f * s);

        // A soft shadow falling down from the knob onto the panel.
        const auto shadowCentre = c.translated (0.0f, 0.06f * radii.skirt);
        // The shadow is 1.22 times the skirt's radius and centred 0.06 skirt lower, so more of it
        // shows below the knob than above.
        const auto shadowRadius = radii.skirt * 1.22f;
        juce::ColourGradient shadow (juce::Colours::black.withAlpha (0.75f), shadowCentre,
                                     juce::Colours::black.withAlpha (0.0f), shadowCentre.translated (shadowRadius, 0.0f), true);
        // The alpha falls from 0.75 at the centre to 0.45 at 78% of the radius, then to nothing at
        // the rim, giving a dense core and a soft edge.
        shadow.addColour (0.78, juce::Colours::black.withAlpha (0.45f));
        g.setGradientFill (shadow);
        g.fillEllipse (circle (shadowCentre, shadowRadius));

        // The skirt: brushed metal, lit from above.
        juce::ColourGradient metal (juce::Colour (0xff9a9da3), c.translated (0.0f, -radii.skirt),
                                    juce::Colour (0xff2c2e32), c.translated (0.0f, radii.skirt), false);
        // A linear gradient from the skirt's top to its bottom, with a mid-grey stop at 45% so the
        // light fades before the centre.
        metal.addColour (0.45, juce::Colour (0xff5e6167));
        g.setGradientFill (metal);
        g.fillEllipse (circle (c, radii.skirt));

        g.setColour (juce::Colour (0xff0d0e10));
        // The 0.5-wide stroke is centred 0.25 inside the skirt's radius, so it spans skirt - 0.5
        // to skirt and stays within the filled disc.
        g.drawEllipse (circle (c, radii.skirt - 0.25f), 0.5f);

        // The dark groove where the cap sits on the skirt.
        g.setColour (juce::Colour (0xff08090a));
        // The groove is 0.8 wider than the cap's radius; the middle layer's cap covers all but
        // that outer 0.8-pixel ring, which is what shows as the groove.
        g.fillEllipse (circle (c, radii.cap + 0.8f));
        return canvas.image;
    }

    juce::Image knobMiddle (KnobSize size)
    {
        const auto radii = PanelGeometry::radiiFor (size);
        const auto s = (float) radii.componentSize;
        ArtworkKit::Canvas canvas (radii.componentSize, radii.componentSize);
        auto& g = canvas.g;
        const juce::Point<float> c (0.5f * s, 0.5f * s);
        const auto r = radii.cap;

        // Cap body with its fluted grip around the rim.
        g.setColour (juce::Colour (0xff141517));
        g.fillEllipse (circle (c, r));

        const auto flutes = flutesFor (size);
        // The flute ring is 14% of the cap's radius but at least 2 pixels: r = 20 gives 2.8, while
        // r = 10 would give 1.4 and is raised to 2.
        const auto fluteDepth = juce::jmax (2.0f, 0.14f * r);

        for (int i = 0; i < flutes; ++i)
        {
            // Arc angles run clockwise from 12 o'clock, and each flute is centred half a pitch
            // past its slot: with 24 flutes the pitch is 15°, so flute 0 is centred at 7.5°.
            const auto angle = juce::MathConstants<float>::twoPi * ((float) i + 0.5f) / (float) flutes;
            // Each flute spans 42% of the pitch: with 24 flutes that is 6.3° of groove and 8.7° of
            // gap.
            const auto halfWidth = 0.5f * juce::MathConstants<float>::twoPi / (float) flutes * 0.42f;
            juce::Path flute;
            // The outer arc runs forward and the inner arc backward, so closing the path gives an
            // annular sector between r - 0.3 and r - fluteDepth.
            flute.addCentredArc (c.x, c.y, r - 0.3f, r - 0.3f, 0.0f, angle - halfWidth, angle + halfWidth, true);
            flute.addCentredArc (c.x, c.y, r - fluteDepth, r - fluteDepth, 0.0f, angle + halfWidth, angle - halfWidth, false);
            flute.closeSubPath();
            g.setColour (juce::Colour (0xff2a2c30));
            g.fillPath (flute);
        }

        // The cap's top face: a slightly domed, spun-black disc.
        const auto face = r - fluteDepth - 0.4f;
        // The face stops 0.4 inside the flute ring, so the flutes stay visible around it; the
        // gradient's bright point sits up and to the left of the centre.
        juce::ColourGradient dome (juce::Colour (0xff2b2d31), c.translated (-0.25f * face, -0.35f * face),
                                   juce::Colour (0xff111214), c.translated (0.0f, face), true);
        g.setGradientFill (dome);
        g.fillEllipse (circle (c, face));

        for (float ring = 2.0f; ring < face; ring += 1.1f)
        {
            // A ring is faint white when ring * 10, truncated, is even, and transparent otherwise;
            // the first ring, 2.0, gives 20 and is drawn.
            g.setColour (juce::Colours::white.withAlpha (((int) (ring * 10.0f) % 2) == 0 ? 0.018f : 0.0f));
            g.drawEllipse (circle (c, ring), 0.5f);
        }

        g.setColour (juce::Colour (0xff070809));
        g.drawEllipse (circle (c, face), 0.6f);

        // The pointer, a white line straight up from near the centre to the rim.
        const auto thickness = size == KnobSize::big ? 3.0f : (size == KnobSize::mid ? 2.4f : 2.0f);
        juce::Path pointer;
        // The pointer runs from 0.36 r above the centre to 1.2 inside the rim, across the flute
        // ring; because flutes are offset half a pitch from angle zero, its tip lands in a gap.
        pointer.startNewSubPath (c.x, c.y - 0.36f * r);
        pointer.lineTo (c.x, c.y - (r - 1.2f));
        g.setColour (juce::Colour (0xfff4f1e8));
        g.strokePath (pointer, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        return canvas.image;
    }

    juce::Image knobTop (KnobSize size)
    {
        const auto radii = PanelGeometry::radiiFor (size);
        const auto s = (float) radii.componentSize;
        ArtworkKit::Canvas canvas (radii.componentSize, radii.componentSize);
        auto& g = canvas.g;
        const juce::Point<float> c (0.5f * s, 0.5f * s);
        const auto r = radii.cap;

        juce::Path cap;
        cap.addEllipse (circle (c, r));
        // Clipping to the cap keeps both of the fills below inside the disc, including the rim
        // stroke's soft edge.
        g.reduceClipRegion (cap);

        // Light from the upper left: a broad soft sheen, faint enough never to wash out the pointer.
        const auto sheenCentre = c.translated (-0.38f * r, -0.5f * r);
        // A radial sheen centred up and to the left of the cap, with a radius of 1.05 r, so it
        // fades out before reaching the lower right.
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.11f), sheenCentre,
                                                 juce::Colours::white.withAlpha (0.0f), sheenCentre.translated (1.05f * r, 0.0f), true));
        g.fillEllipse (circle (c, r));

        // Rim light on the upper edge and shade on the lower edge.
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.22f), c.translated (0.0f, -r),
                                                 juce::Colours::black.withAlpha (0.35f), c.translated (0.0f, r), false));
        // The 1-wide stroke at r - 0.5 lies just inside the clip, lit at the top and shaded at the
        // bottom by the vertical gradient.
        g.drawEllipse (circle (c, r - 0.5f), 1.0f);
        return canvas.image;
    }

    juce::Image inButton (bool lit)
    {
        ArtworkKit::Canvas canvas (70, 79);
        auto& g = canvas.g;

        // Chrome bezel.
        const juce::Rectangle<float> bezel (6.0f, 6.0f, 58.0f, 67.0f);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        // The drop shadow is the bezel moved 1.5 down and grown 1.5 on every side.
        g.fillRoundedRectangle (bezel.translated (0.0f, 1.5f).expanded (1.5f), 7.0f);

        juce::ColourGradient chrome (juce::Colour (0xffb9bcc2), 0.0f, bezel.getY(),
                                     juce::Colour (0xff2a2c30), 0.0f, bezel.getBottom(), false);
        chrome.addColour (0.5, juce::Colour (0xff60636a));
        g.setGradientFill (chrome);
        g.fillRoundedRectangle (bezel, 6.0f);

        // Each inset sets the next shape: bezel (6, 6, 58, 67), black gap 3 inside it at (9, 9,
        // 52, 61), and lens 2 further in at (11, 11, 48, 57).
        const auto gap = bezel.reduced (3.0f);
        g.setColour (juce::Colour (0xff050505));
        g.fillRoundedRectangle (gap, 4.0f);

        // The lens: amber when lit, a dull dark amber when not.
        const auto lens = gap.reduced (2.0f);
        // A radial gradient centred across the lens and 35% down, whose edge point at the lens's
        // lower-left corner sets its radius; only the lit version gets the extra orange stop at
        // 55%.
        juce::ColourGradient glass = lit
            ? juce::ColourGradient (juce::Colour (0xffffd27a), lens.getCentreX(), lens.getY() + 0.35f * lens.getHeight(),
                                    juce::Colour (0xffd4500f), lens.getX(), lens.getBottom(), true)
            : juce::ColourGradient (juce::Colour (0xff4a3626), lens.getCentreX(), lens.getY() + 0.35f * lens.getHeight(),
                                    juce::Colour (0xff1b130e), lens.getX(), lens.getBottom(), true);
        if (lit)
            glass.addColour (0.55, juce::Colour (0xfff59a2a));

        g.setGradientFill (glass);
        g.fillRoundedRectangle (lens, 3.0f);

        // Fresnel ribs across the lens.
        for (auto y = lens.getY() + 2.0f; y < lens.getBottom() - 1.0f; y += 3.0f)
        {
            g.setColour (juce::Colours::black.withAlpha (lit ? 0.07f : 0.16f));
            g.fillRect (lens.getX() + 1.0f, y, lens.getWidth() - 2.0f, 0.5f);
            g.setColour (juce::Colours::white.withAlpha (lit ? 0.10f : 0.04f));
            g.fillRect (lens.getX() + 1.0f, y + 0.5f, lens.getWidth() - 2.0f, 0.5f);
        }

        // Glass reflection across the upper part.
        juce::Path reflection;
        // The reflection is 0.38 of the lens height (about 21.7 pixels), and its gradient reaches
        // zero at 0.4 (about 22.8), so it has almost faded by its lower edge.
        reflection.addRoundedRectangle (lens.getX() + 2.0f, lens.getY() + 2.0f, lens.getWidth() - 4.0f, 0.38f * lens.getHeight(), 2.5f);
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (lit ? 0.32f : 0.12f), 0.0f, lens.getY(),
                                                 juce::Colours::white.withAlpha (0.0f), 0.0f, lens.getY() + 0.4f * lens.getHeight(), false));
        g.fillPath (reflection);

        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.drawRoundedRectangle (lens, 3.0f, 0.8f);
        return canvas.image;
    }

    namespace
    {
        // The meter's window in its own pixels (58 x 252).
        const juce::Rectangle<float> meterBezel { 2.5f, 2.5f, 45.0f, 247.0f };
        // The bezel spans x 2.5 to 47.5 and the face x 6 to 44, 3.5 inside on every side; the
        // canvas is 58 wide, so the strip to the right of the bezel stays empty.
        const juce::Rectangle<float> meterFace { 6.0f, 6.0f, 38.0f, 240.0f };
    }

    juce::Image meterBack()
    {
        ArtworkKit::Canvas canvas (58, 252);
        auto& g = canvas.g;

        g.setColour (juce::Colour (0xff0b0b0c));
        g.fillRoundedRectangle (meterBezel, 3.5f);

        // Backlit ivory scale, warmer at the centre.
        juce::ColourGradient light (juce::Colour (0xfff3ead0), meterFace.getCentreX(), meterFace.getCentreY(),
                                    juce::Colour (0xffcfc09a), meterFace.getX(), meterFace.getY(), true);
        g.setGradientFill (light);
        g.fillRect (meterFace);

        // Ladder scale: a mark every dB, long marks every 5 dB, red above 0 dB.
        for (int db = -15; db <= 15; ++db)
        {
            // meterRowForDb gives a row in the meter's own pixels; the faceplate's numbers use the
            // same rows offset by the meter area's top.
            const auto y = PanelGeometry::meterRowForDb ((float) db);
            // C++ remainder keeps the sign, so -15 % 5 is 0 and negative multiples of 5 also count
            // as major: 31 marks, 7 of them long.
            const bool major = db % 5 == 0;
            const auto length = major ? 9.0f : 4.5f;
            const auto thickness = major ? 1.0f : 0.6f;
            // Only +1 to +15 dB are red; 0 dB itself is drawn dark.
            g.setColour (db > 0 ? juce::Colour (0xffc23a2a) : juce::Colour (0xff2a251e));
            g.fillRect (meterFace.getX() + 2.0f, y - 0.5f * thickness, length, thickness);
            // The same mark is mirrored on the right edge, 2 pixels in from each side of the face.
            g.fillRect (meterFace.getRight() - 2.0f - length, y - 0.5f * thickness, length, thickness);
        }

        // A fine centre rule along the travel, for the eye to follow the indicator.
        g.setColour (juce::Colour (0x302a251e));
        // The rule's top is the +15 dB row and its height is the distance down to the -15 dB row,
        // so it covers exactly the marked travel.
        g.fillRect (meterFace.getCentreX() - 0.25f, PanelGeometry::meterRowForDb (15.0f),
                    0.5f, PanelGeometry::meterRowForDb (-15.0f) - PanelGeometry::meterRowForDb (15.0f));
        return canvas.image;
    }

    juce::Image meterOverlay()
    {
        ArtworkKit::Canvas canvas (58, 252);
        auto& g = canvas.g;

        // The bezel ring over the face's edge.
        juce::Path ring;
        ring.addRoundedRectangle (meterBezel, 3.5f);
        ring.addRectangle (meterFace);
        // Even-odd filling turns the inner rectangle into a hole, so only the ring is filled and
        // the face underneath stays visible.
        ring.setUsingNonZeroWinding (false);
        juce::ColourGradient rim (juce::Colour (0xff3a3c40), 0.0f, meterBezel.getY(),
                                  juce::Colour (0xff111213), 0.0f, meterBezel.getBottom(), false);
        g.setGradientFill (rim);
        g.fillPath (ring);
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.drawRoundedRectangle (meterBezel.reduced (0.25f), 3.5f, 0.5f);

        // Shade where the glass meets the bezel, kept out of the indicator's travel.
        const auto top = meterFace.withHeight (4.5f);
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.45f), 0.0f, top.getY(),
                                                 juce::Colours::black.withAlpha (0.0f), 0.0f, top.getBottom(), false));
        g.fillRect (top);

        const auto bottom = meterFace.withTop (meterFace.getBottom() - 4.5f);
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.0f), 0.0f, bottom.getY(),
                                                 juce::Colours::black.withAlpha (0.35f), 0.0f, bottom.getBottom(), false));
        g.fillRect (bottom);

        g.setColour (juce::Colours::black.withAlpha (0.35f));
        // One-pixel dark strips down both sides of the face complete the inner edge of the glass.
        g.fillRect (meterFace.getX(), meterFace.getY(), 1.0f, meterFace.getHeight());
        g.fillRect (meterFace.getRight() - 1.0f, meterFace.getY(), 1.0f, meterFace.getHeight());
        return canvas.image;
    }
}
