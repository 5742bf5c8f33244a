#pragma once

#include "ExternalOpener.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The panel's "New version available" link. It shows the site's text as plain text and, when
    clicked, opens the maker's fixed account page through an ExternalOpener: never an address that
    came from the network. Its tooltip is that page's address. */
class NewVersionLink : public juce::HyperlinkButton
{
public:
    /** A link opening the given page through the opener (which must outlive it). */
    NewVersionLink (ExternalOpener& opener, const juce::URL& accountPage);
    ~NewVersionLink() override;

protected:
    /** Opens the account page. */
    void clicked() override;

private:
    ExternalOpener& opener;
    juce::URL page;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewVersionLink)
};
