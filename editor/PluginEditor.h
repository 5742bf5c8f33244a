#pragma once

#include "About.h"
#include "DialogListener.h"
#include "EditorFonts.h"
#include "PXDK77RUI.h"
#include "PluginProcessor.h"
#include "TopToolbar.h"

/** The plug-in window a host shows for one processor: a fixed 540 x 573 area holding the toolbar
    along the top, the main panel below it (with the distributor bar along its bottom edge) and the
    About box, centred over both and hidden until asked for. The window draws nothing itself.

    It shows and hides the About box for the toolbar's menu and the panel's logos (DialogListener),
    and answers the host's control queries: which parameter a control edits, and which control to
    highlight for a parameter. Everything runs on the message thread. */
class OrvaneK77RAudioProcessorEditor : public juce::AudioProcessorEditor,
                                       public juce::ComboBox::Listener,
                                       public DialogListener
{
public:
    static constexpr int editorWidth = 540; ///< the window's width in pixels
    static constexpr int editorHeight = 573; ///< toolbar, faceplate and distributor bar

    /** Builds the window for the processor (the caller owns the window). */
    explicit OrvaneK77RAudioProcessorEditor (OrvaneK77RAudioProcessor* processor);

    /** Closes any menu of the window that is still open, then deletes the panel, the About box and
        the toolbar in that order. */
    ~OrvaneK77RAudioProcessorEditor() override;

    /** Draws nothing: the children cover the window. */
    void paint (juce::Graphics& g) override;

    /** The toolbar along the top, the About box centred, the panel below the toolbar. The window
        keeps its one size: sized to another, it sizes itself back. */
    void resized() override;

    /** Stores (or removes) the host's highlight of a parameter's control in the panel and
        repaints the panel; a parameter without a control stores nothing. */
    void setControlHighlight (ParameterControlHighlightInfo info) override;

    /** The parameter index bound to exactly this component in the panel, or -1. */
    int getControlParameterIndex (juce::Component& control) override;

    /** The window has no combo box. */
    void comboBoxChanged (juce::ComboBox* box) override;

    /** Shows the About box (id 0); other ids do nothing. */
    void dialogOpen (int dialogId) override;

    /** Hides the About box (id 0); other ids do nothing. */
    void dialogClose (int dialogId) override;

    PXDK77RUI& getPanel() noexcept { return *ui; } ///< the main panel
    TopToolbar& getToolbar() noexcept { return *toolbar; } ///< the toolbar
    About& getAbout() noexcept { return *about; } ///< the About box

private:
    // Held first so that the window's fonts outlive every child.
    std::shared_ptr<EditorFonts> fonts = EditorFonts::share();

    std::unique_ptr<PXDK77RUI> ui;
    std::unique_ptr<TopToolbar> toolbar;
    std::unique_ptr<About> about;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneK77RAudioProcessorEditor)
};
