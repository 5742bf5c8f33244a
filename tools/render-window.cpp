// Renders the whole plug-in window as a host shows it, once more with the About box open and once
// with the new-version link shown, into PNG files for review, at twice the on-screen size.
// Usage: render-window [output folder]   (default: out/review of the source tree)

#include "artwork/ArtworkKit.h"

#include <PluginEditor.h>

#include <iostream>

namespace
{
constexpr float reviewScale = 2.0f;

juce::Image snapshot (juce::Component& window)
{
    return window.createComponentSnapshot (window.getLocalBounds(), true, reviewScale);
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI gui;

    const juce::File folder (argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                      : juce::File (ORVANE_SOURCE_DIR).getChildFile ("out/review"));

    if (! folder.createDirectory())
    {
        std::cerr << "render-window: cannot create " << folder.getFullPathName() << std::endl;
        return 1;
    }

    // A processor at its defaults, prepared as a host prepares it; a silent block sets the meter.
    auto processor = OrvaneK77RAudioProcessor::create (juce::AudioProcessor::wrapperType_VST3);
    processor->setBusesLayout (OrvaneK77RAudioProcessor::layoutFor (2, false));
    processor->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    juce::MidiBuffer midi;
    processor->processBlock (silence, midi);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    auto* window = dynamic_cast<OrvaneK77RAudioProcessorEditor*> (editor.get());

    if (window == nullptr)
    {
        std::cerr << "render-window: the processor made no window" << std::endl;
        return 1;
    }

    window->setVisible (true);
    const auto plain = snapshot (*window);
    window->dialogOpen (DialogListener::aboutDialog);
    const auto withAbout = snapshot (*window);
    window->dialogClose (DialogListener::aboutDialog);

    // The new-version link as the check shows it for the longest version it keeps whole.
    auto& link = *window->getPanel().newVersionLink;
    link.setButtonText (NewVersionCheck::evaluate ("<versions><orvane_k77r>10.10.10</orvane_k77r></versions>", OrvaneK77RIdentity::productSlug, OrvaneK77RIdentity::versionText).linkText);
    link.setVisible (true);
    const auto withLink = snapshot (*window);

    processor->editorBeingDeleted (editor.get());
    editor.reset();

    const std::pair<const char*, juce::Image> renders[] = {
        { "window", plain },
        { "window-about", withAbout },
        { "window-new-version", withLink },
    };

    for (const auto& [name, image] : renders)
    {
        if (! ArtworkKit::writePng (image, folder.getChildFile (juce::String (name) + ".png")))
        {
            std::cerr << "render-window: cannot write " << name << std::endl;
            return 1;
        }
    }

    std::cout << "render-window: wrote the window renders into " << folder.getFullPathName() << std::endl;
    return 0;
}
