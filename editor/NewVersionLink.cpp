/*
 * Shows a translated link to the account page and sends each click to the given opener instead of
 * the button's own URL opening.
 */
#include "NewVersionLink.h"

NewVersionLink::NewVersionLink (ExternalOpener& externalOpener, const juce::URL& accountPage)
    : juce::HyperlinkButton (juce::translate ("New version available"), accountPage),
      opener (externalOpener),
      page (accountPage)
{
    setName ("new button");
    setFont (getTextFont(), false, juce::Justification::centred);
}

NewVersionLink::~NewVersionLink() = default;

void NewVersionLink::clicked()
{
    opener.openAddress (page);
}
