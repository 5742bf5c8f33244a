#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Hands web addresses and documents to the desktop: the one way the editor opens anything outside
    the plug-in. Components take one by reference so that tests can record what would be opened. */
class ExternalOpener
{
public:
    virtual ~ExternalOpener() = default;

    /** Opens a web address in the user's default browser. */
    virtual void openAddress (const juce::URL& address) = 0;

    /** Opens a document with the application the desktop associates with it. */
    virtual void openDocument (const juce::File& document) = 0;

    /** The desktop opener shared by the editor's components. */
    static ExternalOpener& getDefault();
};

/** The desktop opener on Linux: runs xdg-open directly (never through a shell), with the address
    or path as its only argument, so no text is ever interpreted as a command. A document is opened
    only when it is an existing, non-executable regular file; an executable file is never run.
    Finished xdg-open processes are collected at the next call. */
class DesktopOpener : public ExternalOpener
{
public:
    DesktopOpener();
    ~DesktopOpener() override;

    /** Runs xdg-open on the address. */
    void openAddress (const juce::URL& address) override;

    /** Runs xdg-open on the document's full path, if it is safe to hand over. */
    void openDocument (const juce::File& document) override;

    /** The number of xdg-open processes started so far. */
    int getNumLaunched() const noexcept { return numLaunched; }

private:
    void launch (const juce::String& argument);

    juce::OwnedArray<juce::ChildProcess> launched;
    int numLaunched = 0;

    JUCE_DECLARE_NON_COPYABLE (DesktopOpener)
};
