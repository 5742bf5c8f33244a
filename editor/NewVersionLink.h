#pragma once

#include "ExternalOpener.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The panel's "New version available" link. It shows the site's text as plain text and, when
    clicked, opens the maker's fixed account page through an ExternalOpener: never an address that
    came from the network. Its tooltip is that page's address. The text is drawn centred in the
    framework's link font for a 21-pixel link, the default face underlined at 14.7 pixels; a text
    wider than the link (less a pixel each side) ends in an ellipsis. */
class NewVersionLink : public juce::HyperlinkButton
{
public:
    /** A link opening the given page through the opener (which must outlive it). */
    NewVersionLink (ExternalOpener& opener, const juce::URL& accountPage);
    ~NewVersionLink() override;

    /** The height of the text's font in pixels. */
    static constexpr float textHeight = 14.7f;

    /** The font the text is drawn with (resolved to a face when drawn or measured). */
    juce::Font getTextFont() const { return juce::Font (textHeight, juce::Font::underlined); }

protected:
    /** Opens the account page. */
    void clicked() override;

private:
    ExternalOpener& opener;
    juce::URL page;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewVersionLink)
};
