#pragma once

#include "ArtworkKit.h"
#include "PanelGeometry.h"

#include <vector>

/** The editor's pictures, drawn with the framework's graphics: a dark hardware channel strip with
    white print, black fluted knobs on metal skirts, an amber IN lamp and a backlit meter. Each
    picture is drawn at twice the size of the area it fills on screen. */
namespace EditorArtwork
{
    /** One picture and the name of its file (without ".png"). */
    struct Picture
    {
        juce::String name;
        juce::Image image;
    };

    /** All 37 pictures, in a fixed order. */
    std::vector<Picture> drawAll (const ArtworkKit::Fonts& fonts);

    /** Draws every picture and writes it as name.png into the folder, replacing older files.
        Fails when the fonts are missing or a file cannot be written. */
    juce::Result writeAll (const juce::File& folder, const ArtworkKit::Fonts& fonts);

    // Knobs: three layers per size.
    juce::Image knobBottom (PanelGeometry::KnobSize size);          ///< shadow and metal skirt
    juce::Image knobMiddle (PanelGeometry::KnobSize size);          ///< fluted cap with the pointer straight up
    juce::Image knobTop (PanelGeometry::KnobSize size);             ///< light on the cap

    // IN button, 70 x 79.
    juce::Image inButton (bool lit);                                ///< lit: signal through the circuit

    // Meter, 58 x 252.
    juce::Image meterBack();                                        ///< backlit scale window
    juce::Image meterOverlay();                                     ///< bezel and glass edges, clear over the indicator

    // Faceplate, 540 x 525, and the hover highlight of its logos, 104 x 37.
    juce::Image faceplate (const ArtworkKit::Fonts& fonts);
    juce::Image logosHighlight (const ArtworkKit::Fonts& fonts);

    /** The toolbar's glyphs, 24 x 24. */
    enum class Glyph
    {
        menu,
        slotA,
        slotB,
        copyToB,
        copyToA
    };

    /** The toolbar's button states and their glyph colours. */
    enum class GlyphState
    {
        normal,
        over,
        down
    };

    juce::Image toolbarGlyph (Glyph glyph, GlyphState state, const ArtworkKit::Fonts& fonts);

    // The distributor bar's buttons.
    juce::Image barLogo (bool pressed, const ArtworkKit::Fonts& fonts);   ///< 114 x 24
    juce::Image barMenu (bool pressed);                                   ///< 24 x 24

    // The About box.
    juce::Image aboutBackground();                                        ///< 450 x 300
    juce::Image inHouseLogo (const ArtworkKit::Fonts& fonts);             ///< 90 x 36
    juce::Image makerLogo (const ArtworkKit::Fonts& fonts);               ///< 138 x 32

    /** Draws the two logos printed on the faceplate (the maker's and the in-house mark) into an
        area of 104 x 37 at the given origin. */
    void drawPanelLogos (juce::Graphics& g, juce::Point<float> origin, juce::Colour colour, const ArtworkKit::Fonts& fonts);
}
