#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The in-house button base: an Alt-click returns the button to its default toggle state.

    Clicks are sorted by their modifier keys (mouse buttons aside): Alt alone restores
    defaultToggleState (listeners hear a click only when the state actually changes); no modifier
    key gives the framework's normal click; any other combination is ignored, so a stray Shift-,
    Ctrl- or Command-click never flips the bypass. */
class TQRButton : public juce::Button
{
public:
    /** A button with the given component name and a default toggle state of off. */
    explicit TQRButton (const juce::String& name);
    ~TQRButton() override;

    /** The state an Alt-click restores; the owner sets it from the bound parameter's default. */
    bool defaultToggleState = false;

    /** Sorts a click by its modifier keys (see the class comment). Called by the framework. */
    void internalClickCallback (const juce::ModifierKeys& mods) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TQRButton)
};
