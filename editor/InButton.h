#pragma once

#include "TQRButton.h"

/** The IN switch: the bypass toggle drawn as an illuminated push button.

    The toggle state is the plug-in's bypass: while it is off the signal runs through the circuit
    and the button shows its lit picture (onImage); while it is on (bypassed) the button shows its
    dark picture (offImage). Hover and press draw nothing different. 70 x 79 pixels. */
class InButton : public TQRButton
{
public:
    /** An unnamed toggle button that flips its state on a click, 70 x 79 pixels. */
    InButton();
    ~InButton() override;

    /** Nothing to lay out. */
    void resized() override;

    /** Draws offImage when the toggle is on, onImage when it is off, fitted and centred. */
    void paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

    static constexpr int width = 70;  ///< component width in pixels
    static constexpr int height = 79; ///< component height in pixels

private:
    juce::Image offImage;
    juce::Image onImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InButton)
};
