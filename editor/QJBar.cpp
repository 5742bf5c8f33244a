/*
 * Draws the black distributor strip below the faceplate: a logo button at its left that opens the
 * distributor's site and a square menu button at its right that pops up links to the manual and
 * web pages. Each page or document is opened through an injected ExternalOpener, and the manual is
 * found in the folders given at construction. The menu is shown asynchronously; menuOpen records
 * that it is up so the destructor can dismiss it before the bar's look-and-feel is deleted.
 */
#include "QJBar.h"

#include "EditorImages.h"
#include "ManualLocator.h"

#include <OrvaneImages.h>
#include <OrvaneK77RIdentity.h>

namespace
{
    std::unique_ptr<juce::ImageButton> makeImageButton (QJBar& bar, const juce::Image& normal, const juce::Image& down)
    {
        auto button = std::make_unique<juce::ImageButton>();
        bar.addAndMakeVisible (*button);
        button->addListener (&bar);
        // The final 0 is the hit-test alpha threshold, so a press anywhere within the button's
        // bounds counts, transparent pixels included.
        button->setImages (false, true, true,
                           normal, 1.0f, juce::Colour(),
                           {}, 1.0f, juce::Colour(),
                           down, 1.0f, juce::Colour(),
                           0.0f);
        return button;
    }
}

QJBar::QJBar()
    : QJBar (ExternalOpener::getDefault(), ManualLocator::searchFolders())
{
}

QJBar::QJBar (ExternalOpener& openerToUse, juce::Array<juce::File> manualSearchFolders)
    : opener (openerToUse),
      manualFolders (std::move (manualSearchFolders))
{
    logoButton = makeImageButton (*this,
                                  EditorImages::load (OrvaneImages::qjbar_zulogo_png, OrvaneImages::qjbar_zulogo_pngSize),
                                  EditorImages::load (OrvaneImages::qjbar_zulogo_on_png, OrvaneImages::qjbar_zulogo_on_pngSize));
    menuButton = makeImageButton (*this,
                                  EditorImages::load (OrvaneImages::qjbar_menu_png, OrvaneImages::qjbar_menu_pngSize),
                                  EditorImages::load (OrvaneImages::qjbar_menu_on_png, OrvaneImages::qjbar_menu_on_pngSize));
    // The width of 600 is provisional; resized places the menu button against whatever right edge
    // the parent gives.
    setSize (600, barHeight);
    menuLookAndFeel = std::make_unique<LNF>();
}

QJBar::~QJBar()
{
    // The open menu draws with this bar's look-and-feel: close it before that goes.
    if (menuOpen)
        juce::PopupMenu::dismissAllActiveMenus();
}

void QJBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void QJBar::resized()
{
    logoButton->setBounds (0, 0, logoWidth, barHeight);
    menuButton->setBounds (getWidth() - barHeight, 0, barHeight, barHeight);
}

void QJBar::buttonClicked (juce::Button* button)
{
    if (button == logoButton.get())
        opener.openAddress (addressFor (distributorSiteItem));
    else if (button == menuButton.get())
        showMenu();
}

juce::PopupMenu QJBar::buildMenu (juce::LookAndFeel* lookAndFeel)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (lookAndFeel);
    menu.addItem (openManualItem, juce::translate ("Open Manual..."));
    menu.addSeparator();
    menu.addItem (productInfoItem, juce::translate ("Product Info..."));
    menu.addItem (downloadUpdatesItem, juce::translate ("Download Updates..."));
    menu.addItem (distributorSiteItem, juce::translate ("Corvessa Website..."));
    menu.addItem (makerSiteItem, juce::translate ("Orvane Plugins Website..."));
    return menu;
}

juce::URL QJBar::addressFor (int itemId)
{
    const juce::String distributor (OrvaneK77RIdentity::distributorSite);
    const juce::String slug (OrvaneK77RIdentity::productSlug);

    switch (itemId)
    {
        case productInfoItem:     return juce::URL (distributor + "plugins/" + slug);
        case downloadUpdatesItem: return juce::URL (distributor + "downloads/" + slug);
        case distributorSiteItem: return juce::URL (distributor);
        case makerSiteItem:       return juce::URL (juce::String (OrvaneK77RIdentity::makerSite));
        // An unknown id, the dismissed menu's 0 among them, gives an empty URL that menuItemChosen
        // declines to open.
        default:                  return {};
    }
}

void QJBar::menuItemChosen (int itemId)
{
    if (itemId == openManualItem)
    {
        const auto manual = ManualLocator::findManual (manualFolders);

        // When no manual is found, nothing opens.
        if (manual != juce::File())
            opener.openDocument (manual);

        return;
    }

    const auto address = addressFor (itemId);

    if (! address.isEmpty())
        opener.openAddress (address);
}

void QJBar::showMenu()
{
    // The menu outlives the call, so the callback reaches the bar through a SafePointer and does
    // nothing once the bar is deleted.
    juce::Component::SafePointer<QJBar> safeThis (this);
    menuOpen = true;

    buildMenu (menuLookAndFeel.get())
        .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (menuButton.get()),
                        [safeThis] (int result)
                        {
                            if (auto* bar = safeThis.getComponent())
                            {
                                // Cleared before handling the choice, so a menu that has already
                                // closed is not dismissed again by the destructor.
                                bar->menuOpen = false;
                                bar->menuItemChosen (result);
                            }
                        });
}
