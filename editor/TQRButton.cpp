/*
 * Filters clicks by modifier keys: an exact Alt-only match resets the toggle state, and any other
 * modifier swallows the click.
 */
#include "TQRButton.h"

TQRButton::TQRButton (const juce::String& name)
    : juce::Button (name)
{
}

TQRButton::~TQRButton() = default;

void TQRButton::internalClickCallback (const juce::ModifierKeys& mods)
{
    const auto keys = mods.withoutMouseButtons();

    // Alt combined with another key fails this test and is dropped by the check below.
    if (keys.getRawFlags() == juce::ModifierKeys::altModifier)
    {
        setToggleState (defaultToggleState, juce::sendNotificationSync);
        return;
    }

    if (! (keys.isShiftDown() || keys.isCtrlDown() || keys.isAltDown() || keys.isCommandDown()))
        juce::Button::internalClickCallback (mods);
}
