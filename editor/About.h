#pragma once

#include "EditorFonts.h"
#include "ExternalOpener.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The About box: a 450 x 300 panel with rounded corners over the plug-in window, showing the
    plug-in's name and version, the credits, the in-house and the maker's logos on a blurred
    background, and a link to the maker's web site.

    It is not modal: the window shows it on request and it hides itself on a mouse-up anywhere on
    it except on the link (the labels let clicks through); the controls of the window outside it
    stay usable meanwhile. */
class About : public juce::Component
{
public:
    /** A box whose link opens through the desktop. */
    About();

    /** A box whose link opens through the given opener (which must outlive it). */
    explicit About (ExternalOpener& opener);

    ~About() override;

    /** Hides the box (any button, anywhere the link does not take the click). */
    void mouseUp (const juce::MouseEvent& event) override;

    /** Clips to the rounded box, fills it and draws the background and both logos. */
    void paint (juce::Graphics& g) override;

    /** The box keeps nothing that depends on the keyboard focus. */
    void focusLost (FocusChangeType cause) override;

    /** Places the labels and the link at their fixed positions. */
    void resized() override;

    /** The credits' names: the team's role titles, since the box names no one personally. */
    static constexpr const char* firstCreditName = "Lead Developer";
    static constexpr const char* secondCreditName = "Product Designer";

    static constexpr int boxWidth = 450; ///< the box's width in pixels
    static constexpr int boxHeight = 300; ///< the box's height in pixels
    static constexpr float cornerSize = 20.0f; ///< the rounded corners' size in pixels

    juce::Label& getVersionLabel() noexcept { return *versionLabel; } ///< name and version
    juce::Label& getNameLabel1() noexcept { return *nameLabel1; } ///< first credit
    juce::Label& getRolesLabel1() noexcept { return *rolesLabel1; } ///< its roles
    juce::Label& getNameLabel2() noexcept { return *nameLabel2; } ///< second credit
    juce::Label& getRolesLabel2() noexcept { return *rolesLabel2; } ///< its roles
    juce::HyperlinkButton& getWebLink() noexcept { return *webLink; } ///< the maker's site

private:
    /** A hyperlink that opens its address through the box's opener instead of the framework's
        browser launch, so that nothing is ever run through a shell. */
    class WebLink : public juce::HyperlinkButton
    {
    public:
        WebLink (const juce::String& address, ExternalOpener& opener);
        void clicked() override;

    private:
        ExternalOpener& opener;
    };

    std::shared_ptr<EditorFonts> fonts = EditorFonts::share();
    std::unique_ptr<juce::Label> versionLabel;
    std::unique_ptr<juce::Label> nameLabel1;
    std::unique_ptr<juce::Label> rolesLabel1;
    std::unique_ptr<juce::Label> nameLabel2;
    std::unique_ptr<juce::Label> rolesLabel2;
    std::unique_ptr<WebLink> webLink;
    juce::Image backgroundImage;
    juce::Image tqrLogoImage;
    juce::Image orvaneLogoImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (About)
};
