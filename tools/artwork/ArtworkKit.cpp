/*
 * Helpers for drawing artwork images: loading fonts from files, a small pseudo-random generator, a
 * canvas at twice its nominal size, and text measured and placed by its cap height. drawTextFrom
 * and drawCentredText both go through textPath, which measures with textWidth, so one letter
 * spacing sets both the glyph positions and the centring offset. Finished images are encoded as
 * PNG in memory and then written to a file.
 */
#include "ArtworkKit.h"

namespace ArtworkKit
{
    namespace
    {
        juce::Typeface::Ptr loadTypeface (const juce::File& file)
        {
            juce::MemoryBlock data;

            // A missing, unreadable or empty file gives nullptr, so a Fonts member can be null.
            if (! file.loadFileAsData (data) || data.getSize() == 0)
                return nullptr;

            return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
        }
    }

    juce::Font Fonts::plain (float height) const
    {
        return juce::Font (sans).withHeight (height);
    }

    juce::Font Fonts::bold (float height) const
    {
        return juce::Font (sansBold).withHeight (height);
    }

    Fonts loadFonts (const juce::File& folder)
    {
        Fonts fonts;
        fonts.sans = loadTypeface (folder.getChildFile ("DejaVuSans.ttf"));
        fonts.sansBold = loadTypeface (folder.getChildFile ("DejaVuSans-Bold.ttf"));
        return fonts;
    }

    juce::File defaultFontFolder()
    {
        return juce::File ("/usr/share/fonts/truetype/dejavu");
    }

    float Random::next()
    {
        // Xorshift steps; a state of zero stays zero, so every call would then return 0.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Dividing by 2^24 after dropping the low 8 bits gives values from 0 up to below 1 when
        // state is 32 bits wide.
        return (float) (state >> 8) / 16777216.0f;
    }

    // The image holds twice the area in each direction, and the scale transform lets callers draw
    // in area units at double resolution.
    Canvas::Canvas (int areaWidth, int areaHeight)
        : image (juce::Image::ARGB, areaWidth * 2, areaHeight * 2, true, juce::SoftwareImageType()),
          g (image)
    {
        g.addTransform (juce::AffineTransform::scale (2.0f));
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    }

    juce::Rectangle<float> circle (juce::Point<float> centre, float radius)
    {
        return { centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius };
    }

    float capHeight (const juce::Font& font)
    {
        // Cap height is taken as a fixed fraction of the ascent, not read from the font.
        return font.getAscent() * 0.785f;
    }

    float textWidth (const juce::String& text, juce::Font font, float letterSpacing)
    {
        font.setExtraKerningFactor (letterSpacing);
        // The spacing follows the last letter too; it is not part of the text's visible width.
        return font.getStringWidthFloat (text) - letterSpacing * font.getHeight();
    }

    juce::Path textPath (const juce::String& text, juce::Font font, juce::Point<float> centre, float letterSpacing)
    {
        font.setExtraKerningFactor (letterSpacing);

        juce::GlyphArrangement glyphs;
        // Glyphs are laid out with the baseline at y = 0, starting at x = 0.
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);

        juce::Path path;
        glyphs.createPath (path);

        const auto width = textWidth (text, font, letterSpacing);
        // Centre on the letters' cap height, so that capitals and digits sit on the point.
        path.applyTransform (juce::AffineTransform::translation (centre.x - 0.5f * width, centre.y + 0.5f * capHeight (font)));
        return path;
    }

    void drawCentredText (juce::Graphics& g, const juce::String& text, juce::Font font, juce::Point<float> centre,
                          float letterSpacing)
    {
        g.fillPath (textPath (text, font, centre, letterSpacing));
    }

    float drawTextFrom (juce::Graphics& g, const juce::String& text, juce::Font font, juce::Point<float> start,
                        float letterSpacing)
    {
        // Returns the width so a caller can place the next text after this one.
        const auto width = textWidth (text, font, letterSpacing);
        drawCentredText (g, text, font, { start.x + 0.5f * width, start.y }, letterSpacing);
        return width;
    }

    bool writePng (const juce::Image& image, const juce::File& file)
    {
        juce::MemoryOutputStream stream;
        juce::PNGImageFormat png;
        // The file is replaced only if PNG encoding succeeds.
        return png.writeImageToStream (image, stream) && file.replaceWithData (stream.getData(), stream.getDataSize());
    }
}
