#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

/** Drawing helpers shared by the programs that draw the editor's pictures. Everything here is
    deterministic: fonts come from files, not from the system's font lookup, and randomness from
    a seeded generator. */
namespace ArtworkKit
{
    /** The DejaVu typefaces, loaded from the font files themselves so that the pictures do not
        depend on the system's font configuration. */
    struct Fonts
    {
        juce::Typeface::Ptr sans;
        juce::Typeface::Ptr sansBold;

        /** A plain sans font of the given height. */
        juce::Font plain (float height) const;
        /** A bold sans font of the given height. */
        juce::Font bold (float height) const;

        /** True when both typefaces loaded. */
        bool isValid() const { return sans != nullptr && sansBold != nullptr; }
    };

    /** Loads the fonts from the folder (normally /usr/share/fonts/truetype/dejavu). */
    Fonts loadFonts (const juce::File& folder);

    /** The standard location of the DejaVu fonts on Debian. */
    juce::File defaultFontFolder();

    /** A small fixed-seed random generator (xorshift), the same on every machine. */
    class Random
    {
    public:
        explicit Random (std::uint32_t seed) : state (seed != 0 ? seed : 0x9e3779b9u) {}

        /** A number in [0, 1). */
        float next();
        /** A number in [low, high). */
        float between (float low, float high) { return low + (high - low) * next(); }

    private:
        std::uint32_t state;
    };

    /** A cleared ARGB software image of twice the given size, with a graphics context whose units
        are the area's own pixels (so every picture is drawn at its on-screen coordinates). */
    struct Canvas
    {
        Canvas (int areaWidth, int areaHeight);

        juce::Image image;
        juce::Graphics g;
    };

    /** The square around a circle. */
    juce::Rectangle<float> circle (juce::Point<float> centre, float radius);

    /** The height of the font's capitals and digits, on which text is centred. */
    float capHeight (const juce::Font& font);

    /** Draws text centred on a point, with extra letter spacing (a fraction of the height). */
    void drawCentredText (juce::Graphics& g, const juce::String& text, juce::Font font, juce::Point<float> centre,
                          float letterSpacing = 0.0f);

    /** Draws text from a left edge, centred on the point's height, with letter spacing; returns
        the text's width. */
    float drawTextFrom (juce::Graphics& g, const juce::String& text, juce::Font font, juce::Point<float> start,
                        float letterSpacing = 0.0f);

    /** The width the text takes in the font with the letter spacing. */
    float textWidth (const juce::String& text, juce::Font font, float letterSpacing = 0.0f);

    /** The text as a path, centred on a point, with letter spacing. */
    juce::Path textPath (const juce::String& text, juce::Font font, juce::Point<float> centre, float letterSpacing = 0.0f);

    /** Writes an image as a PNG file, replacing an older file; false when it cannot be written. */
    bool writePng (const juce::Image& image, const juce::File& file);
}
