/*
 * Collects every editor picture in a fixed, named list and writes each one as a PNG into a single
 * folder. drawAll calls each drawing function in turn, and writeAll checks the fonts and the
 * folder before drawing anything, then writes the pictures one file at a time.
 */
#include "EditorArtwork.h"

namespace EditorArtwork
{
    std::vector<Picture> drawAll (const ArtworkKit::Fonts& fonts)
    {
        using PanelGeometry::KnobSize;

        std::vector<Picture> pictures;
        // Pairs a file name with an image and moves the image into the list, keeping the call
        // order as the list order.
        auto add = [&pictures] (const char* name, juce::Image image) { pictures.push_back ({ name, std::move (image) }); };

        add ("_k77r", faceplate (fonts));
        add ("logos", logosHighlight (fonts));

        add ("bigKnobBottom", knobBottom (KnobSize::big));
        add ("bigKnobMid", knobMiddle (KnobSize::big));
        add ("bigKnobTop", knobTop (KnobSize::big));
        add ("midKnobBack", knobBottom (KnobSize::mid));
        add ("midKnobMid", knobMiddle (KnobSize::mid));
        add ("midKnobTop", knobTop (KnobSize::mid));
        add ("smallKnobBack", knobBottom (KnobSize::small));
        add ("smallKnobMid", knobMiddle (KnobSize::small));
        add ("smallKnobTop", knobTop (KnobSize::small));

        add ("btnOff", inButton (false));
        add ("btnOn", inButton (true));
        add ("meterBack", meterBack());
        add ("meterOverlay", meterOverlay());

        // Each row names the three files of one toolbar glyph; the loop turns 5 rows into 15
        // pictures, bringing the total to 37 (2 + 9 + 4 + 15 + 3 + 4).
        const struct { Glyph glyph; const char* normal; const char* over; const char* down; } toolbar[] = {
            { Glyph::menu, "menuIcon", "menuIconOver", "menuIconOn" },
            { Glyph::slotA, "dataAoff", "dataAover", "dataAon" },
            { Glyph::copyToB, "copyToBoff", "copyToBover", "copyToBon" },
            { Glyph::slotB, "dataBoff", "dataBover", "dataBon" },
            { Glyph::copyToA, "copyToAoff", "copyToAover", "copyToAon" },
        };

        for (const auto& button : toolbar)
        {
            add (button.normal, toolbarGlyph (button.glyph, GlyphState::normal, fonts));
            add (button.over, toolbarGlyph (button.glyph, GlyphState::over, fonts));
            add (button.down, toolbarGlyph (button.glyph, GlyphState::down, fonts));
        }

        add ("aboutBackground", aboutBackground());
        add ("tqrlogo", inHouseLogo (fonts));
        add ("orvaneAudioLogo", makerLogo (fonts));

        add ("qjbar_zulogo", barLogo (false, fonts));
        add ("qjbar_zulogo_on", barLogo (true, fonts));
        add ("qjbar_menu", barMenu (false));
        add ("qjbar_menu_on", barMenu (true));
        return pictures;
    }

    juce::Result writeAll (const juce::File& folder, const ArtworkKit::Fonts& fonts)
    {
        // Checked first so that drawing never starts with a missing typeface; isValid needs both
        // the plain and the bold face.
        if (! fonts.isValid())
            return juce::Result::fail ("the DejaVu fonts could not be loaded");

        // createDirectory also succeeds for a folder that already exists, so a second run writes
        // into it again.
        if (! folder.createDirectory())
            return juce::Result::fail ("cannot create " + folder.getFullPathName());

        for (const auto& picture : drawAll (fonts))
        {
            const auto file = folder.getChildFile (picture.name + ".png");

            // Writing stops at the first file that fails, and the files already written before it
            // stay on disk.
            if (! ArtworkKit::writePng (picture.image, file))
                return juce::Result::fail ("cannot write " + file.getFullPathName());
        }

        return juce::Result::ok();
    }
}
