// Draws the editor's pictures and writes them as PNG files.
// Usage: make-editor-images [output folder]   (default: resources/images of the source tree)

#include "artwork/EditorArtwork.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI gui;

    const juce::File folder (argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                      : juce::File (ORVANE_SOURCE_DIR).getChildFile ("resources/images"));

    const auto result = EditorArtwork::writeAll (folder, ArtworkKit::loadFonts (ArtworkKit::defaultFontFolder()));

    if (result.failed())
    {
        std::cerr << "make-editor-images: " << result.getErrorMessage() << std::endl;
        return 1;
    }

    std::cout << "make-editor-images: wrote the pictures into " << folder.getFullPathName() << std::endl;
    return 0;
}
