/*
 * Builds the toolbar's buttons from embedded images, keeps the slot buttons in step with the
 * processor on a half-second timer while visible, and runs the settings menu. Opening the menu
 * takes one MenuState snapshot, which labels the entries and is handed back with the chosen id. A
 * save entry therefore stores the value that was shown. menuOpen follows the asynchronous menu so
 * the destructor can dismiss it.
 */
#include "TopToolbar.h"

#include "EditorImages.h"
#include "PluginProcessor.h"

#include <OrvaneImages.h>

namespace
{
// The pointer and byte size of each of the three embedded images a button shows.
struct ButtonImages
{
    const char* normal;
    int normalSize;
    const char* over;
    int overSize;
    const char* down;
    int downSize;
};

std::unique_ptr<juce::ImageButton> makeButton (TopToolbar& toolbar, const ButtonImages& images)
{
    // Every button gets the same name; buttonClicked tells them apart by pointer.
    auto button = std::make_unique<juce::ImageButton> ("new button");
    toolbar.addAndMakeVisible (*button);
    button->addListener (&toolbar);
    // The button keeps its own size, and the images rescale to it with their proportions kept; no
    // overlay colour is used in any state.
    button->setImages (false, true, true, EditorImages::load (images.normal, images.normalSize), 1.0f, juce::Colour(), EditorImages::load (images.over, images.overSize), 1.0f, juce::Colour(), EditorImages::load (images.down, images.downSize), 1.0f, juce::Colour(), 0.0f);
    return button;
}

juce::String dbfsText (int calibration)
{
    // The value is dBu at 0 dBFS, so +4 dBu lies that many minus 4 below; for example, 22 gives
    // "-18 dBFS".
    return "-" + juce::String (calibration - 4) + " dBFS";
}

juce::String factorText (int factor)
{
    // Factor 1 reads as Off, and 8 reads as 8x.
    return factor >= 2 ? juce::String (factor) + "x" : juce::translate ("Off");
}

juce::String defaultMark (bool isDefault)
{
    // The leading space lets the mark be appended straight to an entry's text.
    return isDefault ? " " + juce::translate ("(default)") : juce::String();
}
} // namespace

TopToolbar::TopToolbar (OrvaneK77RAudioProcessor* processorToUse)
    : processor (processorToUse)
{
    using namespace OrvaneImages;
    menuButton = makeButton (*this, { menuIcon_png, menuIcon_pngSize, menuIconOver_png, menuIconOver_pngSize, menuIconOn_png, menuIconOn_pngSize });
    slotAButton = makeButton (*this, { dataAoff_png, dataAoff_pngSize, dataAover_png, dataAover_pngSize, dataAon_png, dataAon_pngSize });
    copyToBButton = makeButton (*this, { copyToBoff_png, copyToBoff_pngSize, copyToBover_png, copyToBover_pngSize, copyToBon_png, copyToBon_pngSize });
    slotBButton = makeButton (*this, { dataBoff_png, dataBoff_pngSize, dataBover_png, dataBover_pngSize, dataBon_png, dataBon_pngSize });
    copyToAButton = makeButton (*this, { copyToAoff_png, copyToAoff_pngSize, copyToAover_png, copyToAover_pngSize, copyToAon_png, copyToAon_pngSize });
    setSize (toolbarWidth, toolbarHeight);
}

TopToolbar::~TopToolbar()
{
    // Stopped first, before the members holding the buttons are destroyed.
    stopTimer (slotButtonsTimer);

    // The open menu draws with this toolbar's look-and-feel: close it before that goes.
    if (menuOpen)
        juce::PopupMenu::dismissAllActiveMenus();
}

void TopToolbar::visibilityChanged()
{
    // The refresh runs at once on showing, so the buttons are right before the first tick.
    if (isVisible())
    {
        updateSlotButtons();
        startTimer (slotButtonsTimer, slotButtonsIntervalMs);
    }
    else
    {
        stopTimer (slotButtonsTimer);
    }
}

void TopToolbar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void TopToolbar::resized()
{
    menuButton->setBounds (getWidth() - toolbarHeight, 0, toolbarHeight, toolbarHeight);
    slotAButton->setBounds (0, 0, toolbarHeight, toolbarHeight);
    copyToBButton->setBounds (toolbarHeight, 0, toolbarHeight, toolbarHeight);
    slotBButton->setBounds (2 * toolbarHeight, 0, toolbarHeight, toolbarHeight);
    // This shares its place with copy-to-B; updateSlotButtons shows only one of the two.
    copyToAButton->setBounds (toolbarHeight, 0, toolbarHeight, toolbarHeight);
}

void TopToolbar::timerCallback (int timerId)
{
    if (timerId == slotButtonsTimer)
        updateSlotButtons();
}

void TopToolbar::buttonClicked (juce::Button* button)
{
    if (button == slotAButton.get() || button == slotBButton.get())
    {
        // Also when the slot is already in use: the host is told again.
        processor->selectSlot (button == slotAButton.get() ? 0 : 1);
        // The new slot shows at once instead of up to 500 ms later at the next tick.
        updateSlotButtons();
    }
    else if (button == copyToBButton.get() || button == copyToAButton.get())
    {
        // Both copy buttons make the same call; only the one matching the slot in use is visible.
        processor->copyActiveSlotToOther();
    }
    else if (button == menuButton.get())
    {
        showMenu();
    }
}

void TopToolbar::updateSlotButtons()
{
    // Any active slot other than 1 lights A.
    const auto slotB = processor->getActiveSlot() == 1;
    slotAButton->setToggleState (! slotB, juce::dontSendNotification);
    slotBButton->setToggleState (slotB, juce::dontSendNotification);
    // The visible copy button points away from the slot in use: copy to B while A is active.
    copyToBButton->setVisible (! slotB);
    copyToAButton->setVisible (slotB);
}

TopToolbar::MenuState TopToolbar::readMenuState() const
{
    const auto settings = processor->getActiveSettings();
    auto& defaults = processor->getUserSettings();

    MenuState state;
    // The cast cuts the dBu value to a whole number, so it can equal an entry's integer.
    state.calibrationNow = (int) SavedState::calibrationDbuForGain (settings.calibrationGain);
    state.calibrationMark = (int) defaults.readCalibration(); // a whole number of dBu, cut toward zero
    state.factorNow = processor->getOversamplingFactor();
    state.factorMark = defaults.readOversampling();
    state.sideChainOn = settings.extSidechain;
    return state;
}

juce::PopupMenu TopToolbar::buildMenu (const MenuState& state, juce::LookAndFeel* lookAndFeel)
{
    juce::PopupMenu calibration;

    for (int id = firstCalibrationItem; id <= lastCalibrationItem; ++id)
    {
        const auto cal = calibrationForItem (id);
        // An entry is ticked when it equals the slot's calibration and marked when it equals the
        // stored default. With now 22 and mark 18, the 22 entry is ticked and the 18 entry reads
        // "-14 dBFS (default)".
        calibration.addItem (id, dbfsText (cal) + defaultMark (cal == state.calibrationMark), true, cal == state.calibrationNow);
    }

    calibration.addSeparator();
    calibration.addItem (saveCalibrationItem, juce::translate ("Save as default"));

    juce::PopupMenu oversampling;

    for (int id = firstOversamplingItem; id <= lastOversamplingItem; ++id)
    {
        const auto factor = factorForItem (id);
        // Same pattern: item 12 gives factor 1 (Off), and item 14 gives 4.
        oversampling.addItem (id, factorText (factor) + defaultMark (factor == state.factorMark), true, factor == state.factorNow);
    }

    oversampling.addSeparator();
    oversampling.addItem (saveOversamplingItem, juce::translate ("Save as default"));

    // The title reads like the entries, but without a space before "dBFS)".
    const auto calibrationTitle = juce::translate ("Calibration") + " (+4 dBu at -" + juce::String (state.calibrationNow - 4) + "dBFS)";
    const auto oversamplingTitle = juce::translate ("Oversampling") + " (" + factorText (state.factorNow) + ")";

    juce::PopupMenu menu;
    menu.setLookAndFeel (lookAndFeel);
    menu.addItem (aboutItem, juce::translate ("About..."));
    menu.addSeparator();
    menu.addSubMenu (calibrationTitle, calibration);
    menu.addSubMenu (oversamplingTitle, oversampling);
    menu.addSeparator();
    menu.addItem (externalSideChainItem, juce::translate ("External SideChain"), true, state.sideChainOn);
    return menu;
}

void TopToolbar::menuItemChosen (int itemId, const MenuState& state)
{
    if (itemId == aboutItem)
    {
        if (dialogListener != nullptr)
            dialogListener->dialogOpen (DialogListener::aboutDialog);
    }
    else if (itemId >= firstCalibrationItem && itemId <= lastCalibrationItem)
    {
        // The slot in use only; nobody is told, the other slot keeps its own calibration.
        processor->setActiveCalibrationGain (OrvaneK77RData::calibrationGainForDbu (calibrationForItem (itemId)));
    }
    else if (itemId == saveCalibrationItem)
    {
        // Stores the value from the snapshot the menu showed, not a fresh read.
        processor->getUserSettings().storeCalibration ((double) state.calibrationNow);
    }
    else if (itemId >= firstOversamplingItem && itemId <= lastOversamplingItem)
    {
        // Sets the latency and tells the listeners; the same factor changes nothing.
        processor->setOversamplingFactor (factorForItem (itemId));
    }
    else if (itemId == saveOversamplingItem)
    {
        processor->getUserSettings().storeOversampling (state.factorNow);
    }
    else if (itemId == externalSideChainItem)
    {
        // A switch, not a drag: the host is told without a change gesture.
        if (auto* parameter = processor->getSlotParameter (ParameterIndex::extSidechain))
            parameter->setValueNotifyingHost (state.sideChainOn ? 0.0f : 1.0f);
    }
}

void TopToolbar::showMenu()
{
    // Read once; the menu is built from it and the callback gets its own copy.
    const auto state = readMenuState();
    // The callback may run after the toolbar is deleted; the safe pointer is null then and the
    // choice is dropped.
    juce::Component::SafePointer<TopToolbar> safeThis (this);
    // Set before showing, so the destructor also dismisses a menu that is just opening.
    menuOpen = true;

    buildMenu (state, &menuLookAndFeel)
        .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (menuButton.get()),
                        [safeThis, state] (int result)
                        {
                            if (auto* toolbar = safeThis.getComponent())
                            {
                                // Cleared on every close, including a dismissal with result 0,
                                // which menuItemChosen ignores.
                                toolbar->menuOpen = false;
                                toolbar->menuItemChosen (result, state);
                            }
                        });
}
