/*
 * Checks the editor's pictures three ways: each compiled-in image must decode with alpha at the
 * size listed in expectedSizes, the artwork generator must reproduce the committed PNG folder byte
 * for byte, and two generated layers must keep given regions clear. The knob test walks every
 * pixel of each knob's middle layer, demanding transparency outside the cap and averaging the
 * bright opaque pixels to find where the pointer points. The meter test demands a transparent band
 * where the indicator moves and an opaque bezel at the edge. Regeneration needs the fonts from the
 * default font folder to load.
 */
#include "TempFolder.h"

#include <EditorImages.h>
#include <artwork/EditorArtwork.h>

#include <OrvaneImages.h>

#include <gtest/gtest.h>

#include <map>

namespace
{
    // Every picture the editor uses, at twice the pixel size of the area it fills.
    const std::map<std::string, std::pair<int, int>> expectedSizes {
        { "_k77r_png", { 1080, 1050 } },
        { "logos_png", { 208, 74 } },
        { "bigKnobBottom_png", { 240, 240 } }, { "bigKnobMid_png", { 240, 240 } }, { "bigKnobTop_png", { 240, 240 } },
        { "midKnobBack_png", { 144, 144 } }, { "midKnobMid_png", { 144, 144 } }, { "midKnobTop_png", { 144, 144 } },
        { "smallKnobBack_png", { 108, 108 } }, { "smallKnobMid_png", { 108, 108 } }, { "smallKnobTop_png", { 108, 108 } },
        { "btnOff_png", { 140, 158 } }, { "btnOn_png", { 140, 158 } },
        { "meterBack_png", { 116, 504 } }, { "meterOverlay_png", { 116, 504 } },
        { "menuIcon_png", { 48, 48 } }, { "menuIconOver_png", { 48, 48 } }, { "menuIconOn_png", { 48, 48 } },
        { "dataAoff_png", { 48, 48 } }, { "dataAover_png", { 48, 48 } }, { "dataAon_png", { 48, 48 } },
        { "copyToBoff_png", { 48, 48 } }, { "copyToBover_png", { 48, 48 } }, { "copyToBon_png", { 48, 48 } },
        { "dataBoff_png", { 48, 48 } }, { "dataBover_png", { 48, 48 } }, { "dataBon_png", { 48, 48 } },
        { "copyToAoff_png", { 48, 48 } }, { "copyToAover_png", { 48, 48 } }, { "copyToAon_png", { 48, 48 } },
        { "aboutBackground_png", { 900, 600 } },
        { "tqrlogo_png", { 180, 72 } },
        { "orvaneAudioLogo_png", { 276, 64 } },
        { "qjbar_zulogo_png", { 228, 48 } }, { "qjbar_zulogo_on_png", { 228, 48 } },
        { "qjbar_menu_png", { 48, 48 } }, { "qjbar_menu_on_png", { 48, 48 } },
    };

    // Folder holding the committed PNGs, given at build time through ORVANE_IMAGES_DIR.
    const juce::File committedFolder (ORVANE_IMAGES_DIR);

    // Loads the fonts from the default folder afresh on each call; callers check isValid before
    // drawing with them.
    ArtworkKit::Fonts fonts()
    {
        return ArtworkKit::loadFonts (ArtworkKit::defaultFontFolder());
    }
}

TEST (Artwork, EveryCompiledInPictureHasItsSize)
{
    // The counts must match before the loop, so a picture dropped from the resources is caught as
    // well as an unexpected one.
    ASSERT_EQ (OrvaneImages::namedResourceListSize, (int) expectedSizes.size());

    for (int i = 0; i < OrvaneImages::namedResourceListSize; ++i)
    {
        const std::string name (OrvaneImages::namedResourceList[i]);
        const auto expected = expectedSizes.find (name);
        ASSERT_NE (expected, expectedSizes.end()) << "unexpected picture " << name;

        int numBytes = 0;
        // The lookup fills numBytes with the resource's length, which the decoder needs.
        const auto* data = OrvaneImages::getNamedResource (name.c_str(), numBytes);
        const auto image = EditorImages::load (data, numBytes);
        ASSERT_TRUE (image.isValid()) << name;
        EXPECT_EQ (image.getWidth(), expected->second.first) << name;
        EXPECT_EQ (image.getHeight(), expected->second.second) << name;
        EXPECT_TRUE (image.hasAlphaChannel()) << name;
    }
}

TEST (Artwork, RegeneratingGivesByteIdenticalFiles)
{
    const auto loaded = fonts();
    ASSERT_TRUE (loaded.isValid()) << "DejaVu fonts missing (fonts-dejavu-core)";

    TempFolder temp;
    // writeAll draws every picture into the temporary folder; a failed Result stops the test here.
    ASSERT_TRUE (EditorArtwork::writeAll (temp.folder, loaded).wasOk());

    const auto generated = temp.folder.findChildFiles (juce::File::findFiles, false, "*.png");
    const auto committed = committedFolder.findChildFiles (juce::File::findFiles, false, "*.png");
    // 37 is the number of entries in expectedSizes.
    EXPECT_EQ (generated.size(), 37);
    // Equal counts, together with every generated file existing in the committed folder below,
    // mean both folders hold the same names.
    EXPECT_EQ (committed.size(), generated.size()) << "stale or missing files in " << committedFolder.getFullPathName();

    for (const auto& file : generated)
    {
        const auto original = committedFolder.getChildFile (file.getFileName());
        ASSERT_TRUE (original.existsAsFile()) << file.getFileName() << " is not committed";
        // A byte comparison, so any change in drawing or encoding shows up.
        EXPECT_TRUE (file.hasIdenticalContentTo (original))
            << file.getFileName() << " differs from what the generator draws: run make-editor-images";
    }
}

TEST (Artwork, KnobMiddleLayersPointUpAndAreClearOutsideTheCap)
{
    using PanelGeometry::KnobSize;

    for (const auto size : { KnobSize::small, KnobSize::mid, KnobSize::big })
    {
        // radii.cap is in component pixels, while the layers are drawn at twice that size, hence
        // capRadius doubles it.
        const auto radii = PanelGeometry::radiiFor (size);
        const auto middle = EditorArtwork::knobMiddle (size);
        const auto top = EditorArtwork::knobTop (size);
        // Centre of the square layer in image pixels, for example 120 for a layer 240 pixels wide.
        const auto centre = 0.5f * (float) middle.getWidth();
        const auto capRadius = 2.0f * radii.cap;
        double pointerX = 0.0, pointerY = 0.0, weight = 0.0;
        float dimmest = 1.0f;

        for (int y = 0; y < middle.getHeight(); ++y)
        {
            for (int x = 0; x < middle.getWidth(); ++x)
            {
                // Offsets are measured from each pixel's centre, hence the 0.5.
                const auto dx = (float) x + 0.5f - centre;
                const auto dy = (float) y + 0.5f - centre;
                const auto distance = std::hypot (dx, dy);
                const auto pixel = middle.getPixelAt (x, y);

                // 1.5 pixels of slack allow for the antialiased rim of the cap.
                if (distance > capRadius + 1.5f)
                {
                    ASSERT_EQ (pixel.getAlpha(), 0) << "size " << (int) size << " at " << x << "," << y;
                    ASSERT_EQ (top.getPixelAt (x, y).getAlpha(), 0) << "top layer outside the cap";
                }

                // Only bright, fully opaque pixels count as pointer; each adds its offset with a
                // weight of one.
                if (pixel.getBrightness() > 0.85f && pixel.getAlpha() == 255)
                {
                    pointerX += dx;
                    pointerY += dy;
                    weight += 1.0;
                    // What shows of the pointer once the light on the cap is laid over it.
                    dimmest = juce::jmin (dimmest, pixel.overlaidWith (top.getPixelAt (x, y)).getBrightness());
                }
            }
        }

        // More than 20 pointer pixels are needed for their mean position to be meaningful.
        ASSERT_GT (weight, 20.0) << "size " << (int) size;
        // A mean x offset within half a pixel of zero puts the pointer on the vertical through the
        // centre.
        EXPECT_NEAR (pointerX / weight, 0.0, 0.5) << "pointer straight up, size " << (int) size;
        // Negative y is up in image coordinates; the mean must lie above the centre by more than
        // 30 % of the cap radius.
        EXPECT_LT (pointerY / weight, -0.3 * capRadius) << "pointer above the centre, size " << (int) size;
        // dimmest is the darkest pointer pixel once the top layer is composited over it.
        EXPECT_GT (dimmest, 0.8f) << "the light on the cap must not hide the pointer, size " << (int) size;
    }
}

TEST (Artwork, MeterOverlayLeavesTheIndicatorsTravelClear)
{
    // The overlay is 116 x 504, twice the 58 x 252 meter, so the loops below double every meter
    // coordinate.
    const auto overlay = EditorArtwork::meterOverlay();

    // The indicator lines run from x 7 to 43 between rows 11.6 and 239.4, in a 58 x 252 meter.
    for (int y = 2 * 11; y < 2 * 241; ++y)
        for (int x = 2 * 7; x < 2 * 43; ++x)
            ASSERT_EQ (overlay.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;

    // (6, 200) in the overlay is (3, 100) in meter units, inside the bezel; alpha above 200 means
    // nearly opaque.
    EXPECT_GT (overlay.getPixelAt (2 * 3, 2 * 100).getAlpha(), 200) << "the bezel covers the window's edge";
}
