/*
 * Checks TopToolbar, the strip with the slot A and B buttons, the two copy buttons and the
 * settings menu, against a fresh processor in each test. The fixture deletes the user settings
 * file before and after each test, so defaults come from the code unless a test writes the file
 * itself. Menus are checked as data. TopToolbar::buildMenu turns a MenuState read from the toolbar
 * into a PopupMenu, and the helpers below flatten it, pick submenus and collect ticked and default
 * ids. Choices go through menuItemChosen with a MenuState, and their effects are read back from
 * the processor, from RecordingListener's record of host notifications and from the settings file.
 */
#include "WindowTestSupport.h"

#include <EditorImages.h>
#include <TopToolbar.h>

#include <OrvaneImages.h>

using namespace WindowTestSupport;

namespace
{
/** A toolbar on a fresh processor, without a user settings file. */
class TopToolbarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Removed before the processor is made, since a new processor starts from whatever
        // defaults the file holds, as the saved-default tests show.
        settingsFile().deleteFile();
        processor = makeProcessor();
        toolbar = std::make_unique<TopToolbar> (processor.get());
    }

    void TearDown() override
    {
        // The toolbar goes first because it was built on the processor's raw pointer.
        toolbar.reset();
        processor.reset();
        settingsFile().deleteFile();
    }

    /** Chooses a menu entry as the menu would, with the values it was built from. */
    void choose (int itemId) { toolbar->menuItemChosen (itemId, toolbar->readMenuState()); }

    // Tests that load a new settings file reset and remake both, toolbar after processor, as SetUp
    // does.
    std::unique_ptr<OrvaneK77RAudioProcessor> processor;
    std::unique_ptr<TopToolbar> toolbar;
};

// One menu item as the tests compare it; for separators only the separator flag is checked.
struct Entry
{
    int id;
    juce::String text;
    bool ticked;
    bool separator;
};

std::vector<Entry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<Entry> entries;

    // Not recursive: a submenu comes out as a single entry with id 0 whose text is the submenu's
    // title.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({ item.itemID, item.text, item.isTicked, item.isSeparator });
    }

    return entries;
}

void expectEntries (const std::vector<Entry>& actual, const std::vector<Entry>& expected)
{
    // A failed size check returns from this helper only, not from the calling test.
    ASSERT_EQ (actual.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (actual[i].separator, expected[i].separator) << "entry " << i;

        if (! expected[i].separator)
        {
            EXPECT_EQ (actual[i].id, expected[i].id) << "entry " << i;
            EXPECT_EQ (actual[i].text, expected[i].text) << "entry " << i;
            EXPECT_EQ (actual[i].ticked, expected[i].ticked) << "entry " << i;
        }
    }
}

// The caller must pass the index of an entry that holds a submenu, as 2 (Calibration) and 3
// (Oversampling) do; the iterator is stepped index + 1 times to land on it.
const juce::PopupMenu& subMenu (const juce::PopupMenu& menu, int index)
{
    juce::PopupMenu::MenuItemIterator it (menu);

    for (int i = 0; i <= index; ++i)
        it.next();

    return *it.getItem().subMenu;
}

/** The ids of the ticked entries and of those marked as default in a submenu. */
std::pair<std::vector<int>, std::vector<int>> ticksAndDefaults (const juce::PopupMenu& menu)
{
    std::vector<int> ticked, defaults;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        if (it.getItem().isTicked)
            ticked.push_back (it.getItem().itemID);

        // Defaults are known only by this suffix on the entry text, so one entry can be both
        // ticked and default, as entry 8 is on a fresh processor.
        if (it.getItem().text.endsWith (" (default)"))
            defaults.push_back (it.getItem().itemID);
    }

    return { ticked, defaults };
}
} // namespace

TEST_F (TopToolbarTest, ButtonsSitAtTheirPlacesWithTheirImages)
{
    EXPECT_EQ (toolbar->getBounds(), juce::Rectangle<int> (0, 0, 540, 24));
    // Lays out the buttons for the toolbar's 540-pixel width before their bounds are read.
    toolbar->resized();

    EXPECT_EQ (toolbar->getMenuButton().getBounds(), juce::Rectangle<int> (516, 0, 24, 24));
    EXPECT_EQ (toolbar->getSlotAButton().getBounds(), juce::Rectangle<int> (0, 0, 24, 24));
    EXPECT_EQ (toolbar->getCopyToBButton().getBounds(), juce::Rectangle<int> (24, 0, 24, 24));
    EXPECT_EQ (toolbar->getSlotBButton().getBounds(), juce::Rectangle<int> (48, 0, 24, 24));
    // Both copy buttons share one place; the slot test shows that only one of them is visible at a
    // time.
    EXPECT_EQ (toolbar->getCopyToAButton().getBounds(), juce::Rectangle<int> (24, 0, 24, 24));

    using namespace OrvaneImages;
    const struct
    {
        juce::ImageButton& button;
        const char* normal;
        int normalSize;
        const char* over;
        int overSize;
        const char* down;
        int downSize;
    } cases[] = {
        { toolbar->getMenuButton(), menuIcon_png, menuIcon_pngSize, menuIconOver_png, menuIconOver_pngSize, menuIconOn_png, menuIconOn_pngSize },
        { toolbar->getSlotAButton(), dataAoff_png, dataAoff_pngSize, dataAover_png, dataAover_pngSize, dataAon_png, dataAon_pngSize },
        { toolbar->getCopyToBButton(), copyToBoff_png, copyToBoff_pngSize, copyToBover_png, copyToBover_pngSize, copyToBon_png, copyToBon_pngSize },
        { toolbar->getSlotBButton(), dataBoff_png, dataBoff_pngSize, dataBover_png, dataBover_pngSize, dataBon_png, dataBon_pngSize },
        { toolbar->getCopyToAButton(), copyToAoff_png, copyToAoff_pngSize, copyToAover_png, copyToAover_pngSize, copyToAon_png, copyToAon_pngSize },
    };

    for (const auto& c : cases)
    {
        // The image cache hands out the one decoded picture of each compiled-in image.
        EXPECT_EQ (c.button.getNormalImage(), EditorImages::load (c.normal, c.normalSize));
        EXPECT_EQ (c.button.getOverImage(), EditorImages::load (c.over, c.overSize));
        EXPECT_EQ (c.button.getDownImage(), EditorImages::load (c.down, c.downSize));
        // Each picture is 48 pixels wide, twice the 24-pixel button.
        EXPECT_EQ (c.button.getNormalImage().getWidth(), 48);
        EXPECT_EQ (c.button.getName(), "new button");
        EXPECT_FALSE (c.button.getClickingTogglesState());
        EXPECT_TRUE (static_cast<juce::Component&> (c.button).hitTest (0, 0)) << "the whole button takes clicks";
    }
}

TEST_F (TopToolbarTest, SlotButtonsShowTheSlotInUseAndRefreshEvery500Ms)
{
    // Hiding and showing again takes the toolbar through being shown, when its refresh timer must
    // start; hiding it at the end stops the timer.
    toolbar->setVisible (false);
    toolbar->setVisible (true);
    EXPECT_TRUE (toolbar->isTimerRunning (TopToolbar::slotButtonsTimer));
    EXPECT_EQ (toolbar->getTimerInterval (TopToolbar::slotButtonsTimer), 500);

    EXPECT_TRUE (toolbar->getSlotAButton().getToggleState());
    EXPECT_FALSE (toolbar->getSlotBButton().getToggleState());
    EXPECT_TRUE (toolbar->getCopyToBButton().isVisible());
    EXPECT_FALSE (toolbar->getCopyToAButton().isVisible());

    // A click on B shows the opposite at once.
    toolbar->buttonClicked (&toolbar->getSlotBButton());
    EXPECT_EQ (processor->getActiveSlot(), 1);
    EXPECT_FALSE (toolbar->getSlotAButton().getToggleState());
    EXPECT_TRUE (toolbar->getSlotBButton().getToggleState());
    EXPECT_FALSE (toolbar->getCopyToBButton().isVisible());
    EXPECT_TRUE (toolbar->getCopyToAButton().isVisible());

    // A slot chosen elsewhere (a restored project, another view) shows at the next tick.
    processor->selectSlot (0);
    // Until the timer fires, the buttons keep showing B although the processor is back on A.
    EXPECT_TRUE (toolbar->getSlotBButton().getToggleState());
    // Called directly in place of the 500 ms tick, so the test does not wait.
    toolbar->timerCallback (TopToolbar::slotButtonsTimer);
    EXPECT_TRUE (toolbar->getSlotAButton().getToggleState());
    EXPECT_TRUE (toolbar->getCopyToBButton().isVisible());

    toolbar->setVisible (false);
    EXPECT_FALSE (toolbar->isTimerRunning (TopToolbar::slotButtonsTimer));
}

TEST_F (TopToolbarTest, SlotButtonTellsTheHostAlsoWhenTheSlotIsAlreadyInUse)
{
    RecordingListener host (*processor);

    // The sequence includes clicks on the slot already in use (0 at first, then 1 twice), which
    // must notify the host all the same.
    for (int slot : { 0, 1, 1, 0 })
    {
        host.clear();
        toolbar->buttonClicked (slot == 0 ? &toolbar->getSlotAButton() : &toolbar->getSlotBButton());

        EXPECT_EQ (processor->getActiveSlot(), slot);
        EXPECT_GE (host.changes, 1) << "slot " << slot;
        // A slot change sends every parameter's value with no gesture around it.
        EXPECT_EQ (host.values.size(), (size_t) ParameterIndex::count) << "every parameter's value is sent";
        EXPECT_EQ (host.gestures, 0);
    }
}

TEST_F (TopToolbarTest, CopyKeepsTheDestinationsCalibrationAndTellsNobody)
{
    // B gets its own calibration first.
    toolbar->buttonClicked (&toolbar->getSlotBButton());
    // Chosen while B is in use, so only B's calibration changes.
    choose (TopToolbar::firstCalibrationItem); // 16 dBu
    toolbar->buttonClicked (&toolbar->getSlotAButton());

    processor->getSlotParameter (ParameterIndex::gain)->setValue (0.25f);
    // Taken before the copy, to compare B with A's settings at that moment.
    const auto copied = processor->getSlotSettings (0);

    RecordingListener host (*processor);
    toolbar->buttonClicked (&toolbar->getCopyToBButton());
    // The copy only writes into the slot not in use, so nothing reaches the host and A stays
    // active.
    EXPECT_EQ (host.changes, 0);
    EXPECT_TRUE (host.values.empty());
    EXPECT_EQ (processor->getActiveSlot(), 0);

    // A changes after the copy; B holds the moment of the copy, with its own calibration.
    processor->getSlotParameter (ParameterIndex::gain)->setValue (0.75f);
    toolbar->buttonClicked (&toolbar->getSlotBButton());

    const auto b = processor->getActiveSettings();
    EXPECT_DOUBLE_EQ (b.gainDb, copied.gainDb);
    EXPECT_NE (b.gainDb, processor->getSlotSettings (0).gainDb);
    EXPECT_EQ (b.ratioIndex, copied.ratioIndex);
    // B keeps entry 2's calibration from before the copy and A keeps its own, so the copy carries
    // gain and ratio but leaves calibration.
    EXPECT_DOUBLE_EQ (b.calibrationGain, 7.270973529669125);
    EXPECT_DOUBLE_EQ (processor->getSlotSettings (0).calibrationGain, 14.507499476885066);

    // And back: B over A with the left-pointing button.
    toolbar->buttonClicked (&toolbar->getCopyToAButton());
    // B was never changed, so copying back restores A's gain from the first copy, while A's
    // calibration stays.
    EXPECT_DOUBLE_EQ (processor->getSlotSettings (0).gainDb, copied.gainDb);
    EXPECT_DOUBLE_EQ (processor->getSlotSettings (0).calibrationGain, 14.507499476885066);
}

TEST_F (TopToolbarTest, MenuWithoutUserSettingsShowsTheCalibrationAndFactorInUse)
{
    // With no settings file, the calibration in use and the saved mark are both 22, the factor is
    // 1 and the sidechain is on.
    const auto state = toolbar->readMenuState();
    EXPECT_EQ (state.calibrationNow, 22);
    EXPECT_EQ (state.calibrationMark, 22);
    EXPECT_EQ (state.factorNow, 1);
    EXPECT_EQ (state.factorMark, 1);
    EXPECT_TRUE (state.sideChainOn);

    TQRLNF look;
    const auto menu = TopToolbar::buildMenu (state, &look);

    expectEntries (entriesOf (menu), {
                                         { 1, "About...", false, false },
                                         { 0, "", false, true },
                                         { 0, "Calibration (+4 dBu at -18dBFS)", false, false },
                                         { 0, "Oversampling (Off)", false, false },
                                         { 0, "", false, true },
                                         { 18, "External SideChain", true, false },
                                     });

    // Ids 2 to 10 run from -12 to -20 dBFS, so id n reads -(n + 10); entry 8 is both ticked and
    // the default.
    expectEntries (entriesOf (subMenu (menu, 2)), {
                                                      { 2, "-12 dBFS", false, false },
                                                      { 3, "-13 dBFS", false, false },
                                                      { 4, "-14 dBFS", false, false },
                                                      { 5, "-15 dBFS", false, false },
                                                      { 6, "-16 dBFS", false, false },
                                                      { 7, "-17 dBFS", false, false },
                                                      { 8, "-18 dBFS (default)", true, false },
                                                      { 9, "-19 dBFS", false, false },
                                                      { 10, "-20 dBFS", false, false },
                                                      { 0, "", false, true },
                                                      { 11, "Save as default", false, false },
                                                  });

    expectEntries (entriesOf (subMenu (menu, 3)), {
                                                      { 12, "Off (default)", true, false },
                                                      { 13, "2x", false, false },
                                                      { 14, "4x", false, false },
                                                      { 15, "8x", false, false },
                                                      { 16, "16x", false, false },
                                                      { 0, "", false, true },
                                                      { 17, "Save as default", false, false },
                                                  });

    // Recursive this time, so the submenu entries are checked as well.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        EXPECT_TRUE (it.getItem().isEnabled) << it.getItem().text;
}

TEST_F (TopToolbarTest, CalibrationEntriesSetTheGainOfTheSlotInUseOnly)
{
    // Each id paired with the calibration gain that choosing it must set in the slot in use.
    const std::pair<int, double> gains[] = {
        { 2, 7.270973529669125 },
        { 3, 8.158166481029843 },
        { 4, 9.153613344983192 },
        { 5, 10.270523096615866 },
        { 6, 11.523716449737549 },
        { 7, 12.929822518748637 },
        { 8, 14.507499476885066 },
        { 9, 16.277682138841126 },
        { 10, 18.2638597530412 },
    };

    RecordingListener host (*processor);

    for (const auto& [id, gain] : gains)
    {
        choose (id);
        EXPECT_DOUBLE_EQ (processor->getActiveSettings().calibrationGain, gain) << "entry " << id;

        // Reopened, the menu ticks this entry and its title names it.
        const auto state = toolbar->readMenuState();
        // The state holds id + 14: entry 2 gives 16 and entry 8 gives 22, the fresh default.
        EXPECT_EQ (state.calibrationNow, id + 14);
        const auto menu = TopToolbar::buildMenu (state, nullptr);
        EXPECT_EQ (ticksAndDefaults (subMenu (menu, 2)).first, std::vector<int> { id });
        // The title shows calibrationNow minus 4 after a minus sign: entry 5 gives 19, and the
        // title reads -15dBFS.
        EXPECT_EQ (entriesOf (menu)[2].text, "Calibration (+4 dBu at -" + juce::String (id + 10) + "dBFS)");
    }

    // Calibration choices reach neither the host nor the settings file, and slot B keeps its
    // starting 14.5075.
    EXPECT_EQ (host.changes, 0);
    EXPECT_TRUE (host.values.empty());
    EXPECT_DOUBLE_EQ (processor->getSlotSettings (1).calibrationGain, 14.5075);
    EXPECT_FALSE (settingsFile().exists());
}

TEST_F (TopToolbarTest, CalibrationOutsideTheEntriesTicksNothing)
{
    TopToolbar::MenuState state;
    state.calibrationNow = -100; // a slot without gain
    const auto menu = TopToolbar::buildMenu (state, nullptr);

    EXPECT_TRUE (ticksAndDefaults (subMenu (menu, 2)).first.empty());
    // The title uses the same rule out of range: -100 minus 4 is -104, printed after the fixed
    // minus sign, hence the double minus.
    EXPECT_EQ (entriesOf (menu)[2].text, "Calibration (+4 dBu at --104dBFS)");
}

TEST_F (TopToolbarTest, SavedCalibrationMarksItsEntryAsDefault)
{
    // Released first, so each case below makes a new processor that reads the file just written.
    toolbar.reset();
    processor.reset();

    // Saved text paired with the entry it must mark: 16 and 24 mark entries 2 and 10, and 16.7
    // marks 2, so a fraction is dropped. 15.9, 24.9 and text that is no number fall back to entry
    // 8.
    const std::pair<const char*, int> cases[] = {
        { "24.9", 8 },
        { "15.9", 8 },
        { "16.7", 2 },
        { "24", 10 },
        { "16", 2 },
        { "not a number", 8 },
    };

    for (const auto& [text, markedId] : cases)
    {
        SettingsFileSupport::write (settingsFile(), { { "Calibration", text } });
        processor = makeProcessor();
        toolbar = std::make_unique<TopToolbar> (processor.get());

        const auto menu = TopToolbar::buildMenu (toolbar->readMenuState(), nullptr);
        EXPECT_EQ (ticksAndDefaults (subMenu (menu, 2)).second, std::vector<int> { markedId }) << text;

        toolbar.reset();
        processor.reset();
    }
}

TEST_F (TopToolbarTest, SavedFactorMarksItsEntryAsDefault)
{
    toolbar.reset();
    processor.reset();

    // Saved factors 1, 2 and 16 mark their own entry; 0 and 17 fall back to Off, entry 12; 3 marks
    // no entry at all.
    const std::pair<const char*, std::vector<int>> cases[] = {
        { "1", { 12 } },
        { "2", { 13 } },
        { "16", { 16 } },
        { "3", {} },
        { "17", { 12 } },
        { "0", { 12 } },
    };

    for (const auto& [text, marked] : cases)
    {
        SettingsFileSupport::write (settingsFile(), { { "Oversampling", text } });
        processor = makeProcessor();
        toolbar = std::make_unique<TopToolbar> (processor.get());

        const auto state = toolbar->readMenuState();
        const auto menu = TopToolbar::buildMenu (state, nullptr);
        EXPECT_EQ (ticksAndDefaults (subMenu (menu, 3)).second, marked) << text;

        // A saved factor is also the factor the new instance starts with.
        const auto ticked = ticksAndDefaults (subMenu (menu, 3)).first;
        // When the factor in use is 3, no entry is ticked, since the entries cover only Off, 2x,
        // 4x, 8x and 16x; every other case ticks exactly one.
        EXPECT_EQ (ticked.size(), state.factorNow == 3 ? 0u : 1u) << text;

        toolbar.reset();
        processor.reset();
    }
}

TEST_F (TopToolbarTest, OversamplingEntriesSetFactorAndLatencyAndTellTheListeners)
{
    RecordingListener host (*processor);

    const struct
    {
        int id;
        int factor;
        int latency;
        int changes;
    } steps[] = {
        { 14, 4, 52, 2 }, // 1 -> 4: the latency changes, then the display update
        { 15, 8, 52, 1 }, // 4 -> 8: the display update only
        { 15, 8, 52, 0 }, // the factor in use: nothing
        { 14, 4, 52, 1 },
        { 14, 4, 52, 0 },
        { 12, 1, 0, 2 }, // back to Off
        { 16, 16, 52, 2 },
    };

    // The steps run in order from a factor of 1, so each step's expected changes depend on the
    // factor the step before left.
    for (const auto& step : steps)
    {
        host.clear();
        choose (step.id);
        EXPECT_EQ (processor->getOversamplingFactor(), step.factor) << "entry " << step.id;
        // The latency is 52 samples for every factor above 1 and 0 at Off.
        EXPECT_EQ (processor->getLatencySamples(), step.latency) << "entry " << step.id;
        EXPECT_EQ (host.changes, step.changes) << "entry " << step.id;
        EXPECT_TRUE (host.values.empty());
    }

    const auto menu = TopToolbar::buildMenu (toolbar->readMenuState(), nullptr);
    EXPECT_EQ (entriesOf (menu)[3].text, "Oversampling (16x)");
    EXPECT_EQ (ticksAndDefaults (subMenu (menu, 3)).first, std::vector<int> { 16 });
    // Choosing a factor leaves the settings file alone; only the save entries write it.
    EXPECT_FALSE (settingsFile().exists());
}

TEST_F (TopToolbarTest, SaveAsDefaultWritesTheValuesInUseAtOnce)
{
    choose (2); // 16 dBu
    choose (15); // 8x

    choose (TopToolbar::saveCalibrationItem);
    // Checked straight after the choice, with no message loop run in between, so the write cannot
    // be deferred.
    ASSERT_TRUE (settingsFile().existsAsFile()) << "written at once, not 3 s later";
    choose (TopToolbar::saveOversamplingItem);

    // Read back as XML with one VALUE element per setting, holding name and val attributes.
    const auto xml = juce::parseXML (settingsFile());
    ASSERT_NE (xml, nullptr);
    juce::PropertySet stored;

    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        stored.setValue (value->getStringAttribute ("name"), value->getStringAttribute ("val"));

    EXPECT_DOUBLE_EQ (stored.getDoubleValue ("Calibration"), 16.0);
    EXPECT_EQ (stored.getIntValue ("Oversampling"), 8);

    // The menu marks the new defaults, and a new instance starts with them (slot A only).
    const auto menu = TopToolbar::buildMenu (toolbar->readMenuState(), nullptr);
    EXPECT_EQ (ticksAndDefaults (subMenu (menu, 2)).second, std::vector<int> { 2 });
    EXPECT_EQ (ticksAndDefaults (subMenu (menu, 3)).second, std::vector<int> { 15 });

    // A new processor made while the file exists starts with the saved values: slot A gets entry
    // 2's gain, slot B keeps 14.5075 and the factor is 8.
    const auto next = makeProcessor();
    EXPECT_DOUBLE_EQ (next->getSlotSettings (0).calibrationGain, 7.270973529669125);
    EXPECT_DOUBLE_EQ (next->getSlotSettings (1).calibrationGain, 14.5075);
    EXPECT_EQ (next->getOversamplingFactor(), 8);
}

TEST_F (TopToolbarTest, SaveAsDefaultWritesTheValuesReadWhenTheMenuOpened)
{
    // Read before the changes below and handed to the save entries, which therefore write 22 and
    // factor 1, not the values now in use.
    const auto state = toolbar->readMenuState(); // 22 dBu, factor 1
    choose (2);
    choose (16);

    toolbar->menuItemChosen (TopToolbar::saveCalibrationItem, state);
    toolbar->menuItemChosen (TopToolbar::saveOversamplingItem, state);

    const auto next = makeProcessor();
    EXPECT_DOUBLE_EQ (next->getSlotSettings (0).calibrationGain, 14.507499476885066);
    EXPECT_EQ (next->getOversamplingFactor(), 1);
}

TEST_F (TopToolbarTest, ExternalSideChainFlipsTheParameterWithoutAGesture)
{
    RecordingListener host (*processor);

    const auto menu = TopToolbar::buildMenu (toolbar->readMenuState(), nullptr);
    // Entry 5 is External SideChain, ticked on a fresh processor.
    EXPECT_TRUE (entriesOf (menu)[5].ticked);

    choose (TopToolbar::externalSideChainItem);
    EXPECT_FALSE (processor->getActiveSettings().extSidechain);
    ASSERT_EQ (host.values.size(), 1u);
    // Each flip sends only the sidechain parameter with its new value, 0 then 1, and no gesture.
    EXPECT_EQ (host.values[0], std::make_pair ((int) ParameterIndex::extSidechain, 0.0f));
    EXPECT_FALSE (entriesOf (TopToolbar::buildMenu (toolbar->readMenuState(), nullptr))[5].ticked);

    choose (TopToolbar::externalSideChainItem);
    EXPECT_TRUE (processor->getActiveSettings().extSidechain);
    ASSERT_EQ (host.values.size(), 2u);
    EXPECT_EQ (host.values[1], std::make_pair ((int) ParameterIndex::extSidechain, 1.0f));
    EXPECT_EQ (host.gestures, 0);

    // Under VST 2 the switch starts off, and the entry turns it on.
    const auto vst2 = makeProcessor (juce::AudioProcessor::wrapperType_VST);
    TopToolbar vst2Toolbar (vst2.get());
    const auto vst2State = vst2Toolbar.readMenuState();
    EXPECT_FALSE (vst2State.sideChainOn);
    vst2Toolbar.menuItemChosen (TopToolbar::externalSideChainItem, vst2State);
    EXPECT_TRUE (vst2->getActiveSettings().extSidechain);
}

TEST_F (TopToolbarTest, AboutEntryOpensTheAboutBoxOnceTheWindowIsSet)
{
    // With dialogListener unset, the choice has no effect.
    choose (TopToolbar::aboutItem); // no window yet: nothing

    RecordingDialogs window;
    toolbar->dialogListener = &window;
    choose (TopToolbar::aboutItem);
    // Exactly one opening is recorded, and nothing is closed.
    EXPECT_EQ (window.opened, std::vector<int> { 0 });
    EXPECT_TRUE (window.closed.empty());
}

TEST_F (TopToolbarTest, DismissedMenuAndUnknownEntriesChangeNothing)
{
    RecordingDialogs window;
    toolbar->dialogListener = &window;
    RecordingListener host (*processor);
    const auto before = processor->getActiveSettings();

    // 0 is what a dismissed menu reports; -1, 19 (one past the last entry, 18) and 1000 match no
    // entry.
    for (int id : { 0, -1, 19, 1000 })
        choose (id);

    const auto after = processor->getActiveSettings();
    EXPECT_EQ (after.calibrationGain, before.calibrationGain);
    EXPECT_EQ (after.extSidechain, before.extSidechain);
    EXPECT_EQ (processor->getOversamplingFactor(), 1);
    EXPECT_EQ (host.changes, 0);
    EXPECT_TRUE (host.values.empty());
    EXPECT_TRUE (window.opened.empty());
    EXPECT_FALSE (settingsFile().exists());
}
