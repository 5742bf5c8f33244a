/*
 * Draws the toolbar glyphs, the distributor bar's two buttons, and the About box's background and
 * logos, each on its own Canvas at its on-screen size. Toolbar glyphs take their colour from
 * glyphColour for the button state, and the bar buttons switch between barInk and barPressed, so
 * every state is a separate image. The About background's discs come from a fixed-seed Random, so
 * it comes out the same on every run.
 */
#include "EditorArtwork.h"

namespace EditorArtwork
{
    namespace
    {
        // Maps a button state to its glyph colour; the final return covers a value outside the
        // three states.
        juce::Colour glyphColour (GlyphState state)
        {
            switch (state)
            {
                case GlyphState::normal: return juce::Colour (0xffcccccc);
                case GlyphState::over:   return juce::Colour (0xffffffff);
                case GlyphState::down:   return juce::Colour (0xff06b9ff);
            }

            return juce::Colour (0xffcccccc);
        }

        const juce::Colour barInk (0xffd9d9d9);
        const juce::Colour barPressed (0xff06b9ff);

        // Both chevrons span 5 pixels across and run from y 7 to 17 around the centre row 12 of
        // the 24-pixel square: pointing right from x 10 to 15, pointing left from x 14 to 9; the
        // mitered join keeps the tip sharp.
        void drawChevron (juce::Graphics& g, bool pointsRight)
        {
            juce::Path chevron;
            const auto tipX = pointsRight ? 15.0f : 9.0f;
            const auto tailX = pointsRight ? 10.0f : 14.0f;
            chevron.startNewSubPath (tailX, 7.0f);
            chevron.lineTo (tipX, 12.0f);
            chevron.lineTo (tailX, 17.0f);
            g.strokePath (chevron, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::square));
        }
    }

    juce::Image toolbarGlyph (Glyph glyph, GlyphState state, const ArtworkKit::Fonts& fonts)
    {
        ArtworkKit::Canvas canvas (24, 24);
        auto& g = canvas.g;
        // The colour is set once before the switch, so every glyph case draws in the state's
        // colour.
        g.setColour (glyphColour (state));

        switch (glyph)
        {
            case Glyph::menu:
                // Three bars 1.6 high and 12 wide at x 6, centred across the 24-pixel square and
                // spaced 4.25 apart.
                for (auto y : { 7.0f, 11.25f, 15.5f })
                    g.fillRoundedRectangle (6.0f, y, 12.0f, 1.6f, 0.5f);
                break;

            case Glyph::slotA:
                // The letter is centred on the square's middle, where drawCentredText centres on
                // the font's cap height.
                ArtworkKit::drawCentredText (g, "A", fonts.bold (14.0f), { 12.0f, 12.0f });
                break;

            case Glyph::slotB:
                ArtworkKit::drawCentredText (g, "B", fonts.bold (14.0f), { 12.0f, 12.0f });
                break;

            case Glyph::copyToB:
                drawChevron (g, true);
                break;

            case Glyph::copyToA:
                drawChevron (g, false);
                break;
        }

        return canvas.image;
    }

    juce::Image barLogo (bool pressed, const ArtworkKit::Fonts& fonts)
    {
        ArtworkKit::Canvas canvas (114, 24);
        auto& g = canvas.g;
        const auto colour = pressed ? barPressed : barInk;

        // The distributor's mark: a ring cut by a bar, then its name.
        g.setColour (colour);
        // The ring's 11-pixel box at (8, 6.5) centres it on (13.5, 12); the bar, from x 11 to 16
        // and y 11.4 to 12.6, passes straight through that centre.
        g.drawEllipse (8.0f, 6.5f, 11.0f, 11.0f, 1.4f);
        g.fillRect (11.0f, 11.4f, 5.0f, 1.2f);
        // The name starts at x 26 and is centred on row 12 like the ring, with letters spaced by
        // 0.22 of the font height.
        ArtworkKit::drawTextFrom (g, "CORVESSA", fonts.bold (8.5f), { 26.0f, 12.0f }, 0.22f);
        return canvas.image;
    }

    juce::Image barMenu (bool pressed)
    {
        ArtworkKit::Canvas canvas (24, 24);
        auto& g = canvas.g;
        g.setColour (pressed ? barPressed : barInk);

        for (auto y : { 7.0f, 12.0f, 17.0f })
            g.fillEllipse (10.5f, y - 1.5f, 3.0f, 3.0f);

        return canvas.image;
    }

    juce::Image aboutBackground()
    {
        ArtworkKit::Canvas canvas (450, 300);
        auto& g = canvas.g;

        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2c3744), 0.0f, 0.0f,
                                                 juce::Colour (0xff161c24), 450.0f, 300.0f, false));
        g.fillAll();

        // Soft out-of-focus discs of blue-grey light.
        const juce::Colour tints[] = { juce::Colour (0xff4f6a86), juce::Colour (0xff3d526a), juce::Colour (0xff6c8299),
                                       juce::Colour (0xff2f4257), juce::Colour (0xff58708a) };
        // The fixed seed makes the discs repeat on every run; each disc draws four numbers in
        // order (x, y, radius, alpha), so adding or moving a call shifts every disc after it.
        ArtworkKit::Random random (77u);

        for (int i = 0; i < 22; ++i)
        {
            // Centres may fall up to 40 pixels outside the 450 x 300 area, so some discs enter
            // from beyond the edges.
            const juce::Point<float> centre (random.between (-40.0f, 490.0f), random.between (-40.0f, 340.0f));
            const auto radius = random.between (30.0f, 120.0f);
            // Tints cycle through the five colours by index, and each disc gets its own alpha from
            // 0.18 to 0.45.
            const auto tint = tints[i % 5].withAlpha (random.between (0.18f, 0.45f));
            juce::ColourGradient disc (tint, centre, tint.withAlpha (0.0f), centre.translated (radius, 0.0f), true);
            // The middle stop at 55% keeps 60% of the tint's alpha, so each disc holds its
            // brightness before fading at its rim.
            disc.addColour (0.55, tint.withMultipliedAlpha (0.6f));
            g.setGradientFill (disc);
            g.fillEllipse (ArtworkKit::circle (centre, radius));
        }

        // Darken the text side a little so the credits read well.
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.0f), 150.0f, 0.0f,
                                                 juce::Colours::black.withAlpha (0.25f), 330.0f, 0.0f, false));
        // The gradient rises from transparent at x 150 to 0.25 at x 330; the rectangle runs on to
        // 450, and beyond 330 the gradient stays at 0.25.
        g.fillRect (150.0f, 0.0f, 300.0f, 300.0f);

        // The close mark: a circled cross in the top-right corner.
        const juce::Point<float> close (427.0f, 23.0f);
        g.setColour (juce::Colour (0xffc4c8cc));
        // The circle has a radius of 9 around (427, 23), and the cross arms below reach 4 pixels
        // each way from that point.
        g.drawEllipse (ArtworkKit::circle (close, 9.0f), 1.3f);
        juce::Path cross;
        cross.startNewSubPath (close.translated (-4.0f, -4.0f));
        cross.lineTo (close.translated (4.0f, 4.0f));
        cross.startNewSubPath (close.translated (4.0f, -4.0f));
        cross.lineTo (close.translated (-4.0f, 4.0f));
        g.strokePath (cross, juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
        return canvas.image;
    }

    juce::Image inHouseLogo (const ArtworkKit::Fonts& fonts)
    {
        ArtworkKit::Canvas canvas (90, 36);
        auto& g = canvas.g;
        g.setColour (juce::Colours::white);
        // The mark is centred on (45, 15), and the rule below runs from x 17 to 73, centred on the
        // same x 45.
        ArtworkKit::drawCentredText (g, "TQR", fonts.bold (26.0f), { 45.0f, 15.0f }, 0.04f);
        g.fillRect (17.0f, 29.0f, 56.0f, 1.6f);
        return canvas.image;
    }

    juce::Image makerLogo (const ArtworkKit::Fonts& fonts)
    {
        ArtworkKit::Canvas canvas (138, 32);
        auto& g = canvas.g;
        g.setColour (juce::Colours::white);
        // The ellipse spans x 4 to 134 and y 2 to 30, so its centre is (69, 16), the point the
        // name is centred on.
        g.drawEllipse (4.0f, 2.0f, 130.0f, 28.0f, 1.6f);
        ArtworkKit::drawCentredText (g, "ORVANE", fonts.bold (13.0f), { 69.0f, 16.0f }, 0.2f);
        return canvas.image;
    }
}
