/*
 * Checks QJBar, a bar holding a logo button and a menu button: its menu, what each choice opens,
 * where its buttons sit and which pictures they show. A RecordingOpener stands in for the outside
 * world. The bar hands it each address or document it would open, and the tests compare the
 * recorded strings. Each bar is built with the opener and a list of folders to search for the
 * manual, left empty where the manual plays no part.
 */
#include "TempFolder.h"

#include <ManualLocator.h>
#include <QJBar.h>

#include <OrvaneK77RIdentity.h>

#include <gtest/gtest.h>

namespace
{
    /** Remembers what the bar would open instead of opening it. */
    struct RecordingOpener : ExternalOpener
    {
        void openAddress (const juce::URL& address) override { opened.add ("address " + address.toString (true)); }
        void openDocument (const juce::File& document) override { opened.add ("document " + document.getFullPathName()); }

        // Each record is "address " or "document " followed by the full address or path, so one
        // comparison checks both the kind and the target.
        juce::StringArray opened;
    };

    // The web page cases build their expected addresses by appending paths to these two.
    const juce::String distributor (OrvaneK77RIdentity::distributorSite);
    const juce::String maker (OrvaneK77RIdentity::makerSite);
}

TEST (QJBar, MenuHasTheFiveEntriesInOrderAroundOneSeparator)
{
    const auto menu = QJBar::buildMenu (nullptr);

    struct Entry { int id; juce::String text; bool separator; };
    std::vector<Entry> entries;

    // The iterator does not descend into submenus, and a separator comes out as one item with id 0
    // and empty text.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({ item.itemID, item.text, item.isSeparator });

        if (! item.isSeparator)
        {
            EXPECT_TRUE (item.isEnabled) << item.text;
            EXPECT_FALSE (item.isTicked) << item.text;
            EXPECT_EQ (item.subMenu, nullptr) << item.text;
        }
    }

    const std::vector<Entry> expected {
        { 1, "Open Manual...", false },
        { 0, "", true },
        { 2, "Product Info...", false },
        { 3, "Download Updates...", false },
        { 4, "Corvessa Website...", false },
        { 5, "Orvane Plugins Website...", false },
    };

    ASSERT_EQ (entries.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (entries[i].separator, expected[i].separator) << "entry " << i;

        if (! expected[i].separator)
        {
            EXPECT_EQ (entries[i].id, expected[i].id) << "entry " << i;
            EXPECT_EQ (entries[i].text, expected[i].text) << "entry " << i;
        }
    }
}

TEST (QJBar, EntriesAndLogoOpenTheirWebPages)
{
    // The expected addresses append paths straight onto these, so without a trailing slash two
    // path parts would run together.
    ASSERT_TRUE (distributor.endsWithChar ('/'));
    ASSERT_TRUE (maker.endsWithChar ('/'));

    RecordingOpener opener;
    QJBar bar (opener, {});

    const std::pair<int, juce::String> cases[] = {
        { QJBar::productInfoItem, distributor + "plugins/orvane_k77r" },
        { QJBar::downloadUpdatesItem, distributor + "downloads/orvane_k77r" },
        { QJBar::distributorSiteItem, distributor },
        { QJBar::makerSiteItem, maker },
    };

    for (const auto& [id, address] : cases)
    {
        // Cleared before each choice, so exactly one address must appear for it.
        opener.opened.clear();
        bar.menuItemChosen (id);
        EXPECT_EQ (opener.opened, juce::StringArray ("address " + address)) << "entry " << id;
    }

    opener.opened.clear();
    bar.buttonClicked (&bar.getLogoButton());
    EXPECT_EQ (opener.opened, juce::StringArray ("address " + distributor)) << "the logo opens the distributor's site";
}

TEST (QJBar, DismissedMenuAndUnknownIdsOpenNothing)
{
    RecordingOpener opener;
    QJBar bar (opener, {});

    // 0 is what a dismissed menu reports; -1, 6 (one past the last entry) and 99 lie outside the
    // ids 1 to 5.
    for (const int id : { 0, -1, 6, 99 })
        bar.menuItemChosen (id);

    bar.buttonClicked (nullptr);
    EXPECT_TRUE (opener.opened.isEmpty()) << opener.opened.joinIntoString (", ");
}

TEST (QJBar, OpenManualOpensTheFirstUsableManualAndOtherwiseNothing)
{
    TempFolder bundle, user;
    RecordingOpener opener;
    const auto path = ManualLocator::relativePath();

    {
        // Both folders are still empty here, so the lookup finds nothing.
        QJBar bar (opener, { bundle.folder, user.folder });
        bar.menuItemChosen (QJBar::openManualItem);
        EXPECT_TRUE (opener.opened.isEmpty()) << "no manual installed";
    }

    const auto installed = user.write (path);
    // The bundle folder comes first in the list, so this directory is met first and must be passed
    // over in favour of the user's file.
    bundle.folder.getChildFile (path).createDirectory(); // a folder where the bundle's manual would be

    QJBar bar (opener, { bundle.folder, user.folder });
    bar.menuItemChosen (QJBar::openManualItem);
    EXPECT_EQ (opener.opened, juce::StringArray ("document " + installed.getFullPathName()));

    opener.opened.clear();
    // The same bar is used after the file goes, so the lookup happens on each choice, not once
    // when the bar is built.
    installed.deleteFile();
    bar.menuItemChosen (QJBar::openManualItem);
    EXPECT_TRUE (opener.opened.isEmpty()) << "only a folder of that name is left";
}

TEST (QJBar, LayoutKeepsTheLogoLeftAndTheMenuButtonFlushRight)
{
    RecordingOpener opener;
    QJBar bar (opener, {});
    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (0, 0, 600, 24));

    for (const int width : { 540, 300, 600 })
    {
        // The bar is moved down as well as resized; its buttons' bounds are relative to the bar,
        // so their y stays 0.
        bar.setBounds (0, 525, width, 24);
        EXPECT_EQ (bar.getLogoButton().getBounds(), juce::Rectangle<int> (0, 0, 114, 24));
        EXPECT_EQ (bar.getMenuButton().getBounds(), juce::Rectangle<int> (width - 24, 0, 24, 24));
    }
}

TEST (QJBar, ButtonsShowTheirNormalPictureOnHoverAndThePressedOneWhenDown)
{
    RecordingOpener opener;
    QJBar bar (opener, {});

    for (auto* button : { &bar.getLogoButton(), &bar.getMenuButton() })
    {
        const auto normal = button->getNormalImage();
        const auto down = button->getDownImage();
        ASSERT_TRUE (normal.isValid());
        ASSERT_TRUE (down.isValid());
        // Hovering shows the normal picture unchanged; only pressing swaps it.
        EXPECT_EQ (button->getOverImage(), normal);
        EXPECT_NE (down, normal);
        EXPECT_EQ (normal.getHeight(), 48);
        EXPECT_EQ (down.getBounds(), normal.getBounds());
    }

    // Each picture is twice its button's size: 228 by 48 for the 114 by 24 logo, and 48 by 48 for
    // the 24 by 24 menu button.
    EXPECT_EQ (bar.getLogoButton().getNormalImage().getWidth(), 228);
    EXPECT_EQ (bar.getMenuButton().getNormalImage().getWidth(), 48);
}
