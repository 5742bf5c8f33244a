/*
 * Provides the shared desktop opener. Addresses pass only with an http or https scheme, documents
 * only when ManualLocator accepts them, and both reach launch, which starts xdg-open as a child
 * process.
 */
#include "ExternalOpener.h"

#include "ManualLocator.h"

ExternalOpener& ExternalOpener::getDefault()
{
    static DesktopOpener opener;
    return opener;
}

DesktopOpener::DesktopOpener() = default;

DesktopOpener::~DesktopOpener() = default;

void DesktopOpener::openAddress (const juce::URL& address)
{
    const auto text = address.toString (true);

    if (text.startsWithIgnoreCase ("http://") || text.startsWithIgnoreCase ("https://"))
        launch (text);
}

void DesktopOpener::openDocument (const juce::File& document)
{
    if (ManualLocator::isOpenableDocument (document))
        launch (document.getFullPathName());
}

void DesktopOpener::launch (const juce::String& argument)
{
    // Collect the xdg-open processes that have finished, so none lingers as a zombie.
    for (int i = launched.size(); --i >= 0;)
        if (! launched.getUnchecked (i)->isRunning())
            launched.remove (i);

    auto process = std::make_unique<juce::ChildProcess>();

    // When the start fails, numLaunched stays unchanged and the process object is destroyed on
    // return.
    if (process->start (juce::StringArray { "xdg-open", argument }, 0))
    {
        launched.add (process.release());
        ++numLaunched;
    }
}
