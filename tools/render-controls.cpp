// Renders every editor control, the panel's pictures in place and the menus (as the toolbar and the
// distributor bar build them) into PNG files for review, at twice the on-screen size.
// Usage: render-controls [output folder]   (default: out/review of the source tree)

#include "artwork/ArtworkKit.h"
#include "artwork/PanelGeometry.h"

#include <EditorImages.h>
#include <InButton.h>
#include <Knobs.h>
#include <QJBar.h>
#include <TQRLNF.h>
#include <TopToolbar.h>
#include <VertMeter.h>

#include <OrvaneImages.h>

#include <iostream>

namespace
{
    constexpr float reviewScale = 2.0f;

    /** Records nothing and opens nothing: the renderer must not launch a browser. */
    struct SilentOpener : ExternalOpener
    {
        void openAddress (const juce::URL&) override {}
        void openDocument (const juce::File&) override {}
    };

    /** An image of an area at the review scale, filled with a background, and a graphics context
        whose units are the area's own pixels. */
    struct Sheet
    {
        Sheet (int width, int height, juce::Colour background)
            : image (juce::Image::ARGB, juce::roundToInt ((float) width * reviewScale),
                     juce::roundToInt ((float) height * reviewScale), true, juce::SoftwareImageType()),
              g (image)
        {
            g.fillAll (background);
            g.addTransform (juce::AffineTransform::scale (reviewScale));
        }

        juce::Image image;
        juce::Graphics g;
    };

    void paintAt (juce::Graphics& g, juce::Component& component, juce::Point<int> origin)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (origin);
        g.reduceClipRegion (component.getLocalBounds());
        component.paintEntireComponent (g, true);
    }

    /** Draws a whole compiled-in picture over an area. */
    void drawPicture (juce::Graphics& g, const char* data, int size, juce::Rectangle<int> area)
    {
        const auto picture = EditorImages::load (data, size);
        g.drawImage (picture, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, picture.getWidth(), picture.getHeight());
    }

    /** The editor's knob component of a size. */
    std::unique_ptr<ImageKnob> makeKnob (PanelGeometry::KnobSize size)
    {
        switch (size)
        {
            case PanelGeometry::KnobSize::small: return std::make_unique<SmallKnob>();
            case PanelGeometry::KnobSize::mid:   return std::make_unique<MidKnob>();
            case PanelGeometry::KnobSize::big:   return std::make_unique<BigKnob>();
        }

        return std::make_unique<SmallKnob>();
    }

    /** The panel with every control at a typical setting, the bar below it. */
    juce::Image renderPanel (bool bypassed, float meterPosition)
    {
        Sheet sheet (PanelGeometry::width, PanelGeometry::height + QJBar::barHeight, juce::Colours::white);
        auto& g = sheet.g;
        drawPicture (g, OrvaneImages::_k77r_png, OrvaneImages::_k77r_pngSize, { PanelGeometry::width, PanelGeometry::height });

        const double values[] = { 1.0, 0.0, 0.5, 1.0, 0.5, 0.3, 0.5, 0.53328, 0.5, 0.4, 0.25 };
        int index = 0;

        for (const auto& layout : PanelGeometry::knobs())
        {
            const auto knob = makeKnob (layout.size);
            knob->startAngle = juce::degreesToRadians (layout.startDegrees);
            knob->endAngle = juce::degreesToRadians (layout.endDegrees);
            knob->setValue (values[index++], juce::dontSendNotification);
            paintAt (g, *knob, { layout.x, layout.y });
        }

        InButton in;
        in.setToggleState (bypassed, juce::dontSendNotification);
        paintAt (g, in, PanelGeometry::inButton.getPosition());

        VertMeter meter;
        meter.indicatorPosition = meterPosition;
        paintAt (g, meter, PanelGeometry::meter.getPosition());

        // The high-pass readout as the panel writes it.
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (13.0f));
        g.drawText ("120 Hz", PanelGeometry::hpfLabel, juce::Justification::centredBottom);

        SilentOpener opener;
        QJBar bar (opener, {});
        bar.setBounds (0, PanelGeometry::height, PanelGeometry::width, QJBar::barHeight);
        paintAt (g, bar, bar.getPosition());
        return sheet.image;
    }

    /** Each knob size at the start, middle and end of its default sweep. */
    juce::Image renderKnobs()
    {
        Sheet sheet (3 * 130, 120 + 72 + 54 + 40, juce::Colour (0xff18191b));
        int y = 10;

        for (const auto size : { PanelGeometry::KnobSize::big, PanelGeometry::KnobSize::mid, PanelGeometry::KnobSize::small })
        {
            int side = 0;

            for (int i = 0; i < 3; ++i)
            {
                const auto knob = makeKnob (size);
                side = knob->getWidth();
                knob->setValue (0.5 * i, juce::dontSendNotification);
                paintAt (sheet.g, *knob, { 10 + i * 130 + (120 - side) / 2, y });
            }

            y += side + 10;
        }

        return sheet.image;
    }

    /** The IN button off and on, and the meter at its three reference positions. */
    juce::Image renderButtonAndMeter()
    {
        Sheet sheet (90 * 2 + 70 * 3 + 20, 260, juce::Colour (0xff18191b));
        auto& g = sheet.g;

        for (int i = 0; i < 2; ++i)
        {
            InButton in;
            in.setToggleState (i == 1, juce::dontSendNotification);
            paintAt (g, in, { 10 + i * 90, 10 });
        }

        const float positions[] = { 0.0f, 0.5f, 1.0f };

        for (int i = 0; i < 3; ++i)
        {
            VertMeter meter;
            meter.indicatorPosition = positions[i];
            paintAt (g, meter, { 190 + i * 70, 4 });
        }

        return sheet.image;
    }

    struct MenuLine
    {
        juce::PopupMenu::Item item;
        bool highlighted = false;
    };

    /** Draws a menu's items the way the framework lays them out, on a dark backdrop so that the
        rounded corners show. */
    juce::Image renderMenu (juce::LookAndFeel_V2& lookAndFeel, const std::vector<MenuLine>& lines)
    {
        const auto border = lookAndFeel.getPopupMenuBorderSize();
        int width = 0, height = 0;
        std::vector<int> heights;

        for (const auto& line : lines)
        {
            int idealWidth = 0, idealHeight = 0;
            lookAndFeel.getIdealPopupMenuItemSize (line.item.text, line.item.isSeparator, -1, idealWidth, idealHeight);
            width = juce::jmax (width, idealWidth + 20);
            heights.push_back (idealHeight);
            height += idealHeight;
        }

        const auto menuWidth = width + 2 * border;
        const auto menuHeight = height + 2 * border;
        Sheet sheet (menuWidth + 20, menuHeight + 20, juce::Colour (0xff2a2b2e));
        auto& g = sheet.g;
        g.setOrigin (10, 10);
        lookAndFeel.drawPopupMenuBackground (g, menuWidth, menuHeight);

        auto y = border;

        for (size_t i = 0; i < lines.size(); ++i)
        {
            const auto& item = lines[i].item;
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (border, y, width, heights[i]);
            g.setOrigin (border, y);
            lookAndFeel.drawPopupMenuItem (g, { 0, 0, width, heights[i] }, item.isSeparator, item.isEnabled,
                                           lines[i].highlighted, item.isTicked, item.subMenu != nullptr, item.text,
                                           item.shortcutKeyDescription, item.image.get(),
                                           item.colour != juce::Colour() ? &item.colour : nullptr);
            y += heights[i];
        }

        return sheet.image;
    }

    /** The lines of a menu as the framework shows them, one highlighted (-1: none). */
    std::vector<MenuLine> linesOf (const juce::PopupMenu& menu, int highlightedLine)
    {
        std::vector<MenuLine> lines;
        int index = 0;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            lines.push_back ({ it.getItem(), index++ == highlightedLine });

        return lines;
    }

    /** The submenu behind the first entry of a menu whose text starts with a title. */
    const juce::PopupMenu* subMenuOf (const juce::PopupMenu& menu, const juce::String& title)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().subMenu != nullptr && it.getItem().text.startsWith (title))
                return it.getItem().subMenu.get();

        return nullptr;
    }

    /** The toolbar's settings menu as it builds it, for a typical state: the calibration at
        22 dBu but the slot in use at 20 dBu, oversampling off, the external side chain on. */
    juce::PopupMenu toolbarMenu (TQRLNF& lookAndFeel)
    {
        TopToolbar::MenuState state;
        state.calibrationNow = 20;
        state.calibrationMark = 22;
        state.factorNow = 1;
        state.factorMark = 1;
        state.sideChainOn = true;
        return TopToolbar::buildMenu (state, &lookAndFeel);
    }

    /** The settings menu with its calibration entry highlighted. */
    juce::Image renderSettingsMenu (TQRLNF& lookAndFeel)
    {
        const auto menu = toolbarMenu (lookAndFeel);
        return renderMenu (lookAndFeel, linesOf (menu, 2));
    }

    /** A submenu of the settings menu, one entry highlighted. */
    juce::Image renderSettingsSubMenu (TQRLNF& lookAndFeel, const juce::String& title, int highlightedLine)
    {
        const auto menu = toolbarMenu (lookAndFeel);
        const auto* subMenu = subMenuOf (menu, title);
        return subMenu != nullptr ? renderMenu (lookAndFeel, linesOf (*subMenu, highlightedLine)) : juce::Image();
    }

    /** The distributor bar's own menu as it builds it, with one entry highlighted. */
    juce::Image renderBarMenu (QJBar::LNF& lookAndFeel, int highlightedLine)
    {
        return renderMenu (lookAndFeel, linesOf (QJBar::buildMenu (&lookAndFeel), highlightedLine));
    }

    /** The toolbar's glyphs in their three states on the toolbar's black, and the bar's buttons
        normal and pressed. */
    juce::Image renderButtonsSheet()
    {
        Sheet sheet (5 * 24 + 40, 4 * 24 + 30, juce::Colours::black);
        auto& g = sheet.g;

        const struct { const char* data; int size; } glyphs[] = {
            { OrvaneImages::dataAoff_png, OrvaneImages::dataAoff_pngSize }, { OrvaneImages::copyToBoff_png, OrvaneImages::copyToBoff_pngSize },
            { OrvaneImages::dataBoff_png, OrvaneImages::dataBoff_pngSize }, { OrvaneImages::copyToAoff_png, OrvaneImages::copyToAoff_pngSize },
            { OrvaneImages::menuIcon_png, OrvaneImages::menuIcon_pngSize },
            { OrvaneImages::dataAover_png, OrvaneImages::dataAover_pngSize }, { OrvaneImages::copyToBover_png, OrvaneImages::copyToBover_pngSize },
            { OrvaneImages::dataBover_png, OrvaneImages::dataBover_pngSize }, { OrvaneImages::copyToAover_png, OrvaneImages::copyToAover_pngSize },
            { OrvaneImages::menuIconOver_png, OrvaneImages::menuIconOver_pngSize },
            { OrvaneImages::dataAon_png, OrvaneImages::dataAon_pngSize }, { OrvaneImages::copyToBon_png, OrvaneImages::copyToBon_pngSize },
            { OrvaneImages::dataBon_png, OrvaneImages::dataBon_pngSize }, { OrvaneImages::copyToAon_png, OrvaneImages::copyToAon_pngSize },
            { OrvaneImages::menuIconOn_png, OrvaneImages::menuIconOn_pngSize },
        };

        for (int i = 0; i < 15; ++i)
            drawPicture (g, glyphs[i].data, glyphs[i].size, { 10 + (i % 5) * 28, 10 + (i / 5) * 28, 24, 24 });

        drawPicture (g, OrvaneImages::qjbar_zulogo_on_png, OrvaneImages::qjbar_zulogo_on_pngSize, { 10, 98, 114, 24 });
        drawPicture (g, OrvaneImages::qjbar_menu_on_png, OrvaneImages::qjbar_menu_on_pngSize, { 130, 98, 24, 24 });
        return sheet.image;
    }

    /** The About box's pictures in place, with sample credits in the framework's default font. */
    juce::Image renderAbout()
    {
        Sheet sheet (450, 300, juce::Colour (0xff454545));
        auto& g = sheet.g;
        drawPicture (g, OrvaneImages::aboutBackground_png, OrvaneImages::aboutBackground_pngSize, { 0, 0, 450, 300 });
        drawPicture (g, OrvaneImages::tqrlogo_png, OrvaneImages::tqrlogo_pngSize, { 29, 81, 90, 36 });
        drawPicture (g, OrvaneImages::orvaneAudioLogo_png, OrvaneImages::orvaneAudioLogo_pngSize, { 5, 177, 138, 32 });

        g.setFont (juce::Font (15.0f));
        g.setColour (juce::Colour (0xffaeaeae));
        g.drawText ("Orvane K77R v. 1.2.0", 168, 24, 150, 24, juce::Justification::centredLeft);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (15.0f, juce::Font::bold));
        g.drawText ("First Name", 168, 56, 264, 24, juce::Justification::centredLeft);
        g.drawText ("Second Name", 168, 152, 240, 24, juce::Justification::centredLeft);
        g.setFont (juce::Font (15.0f));
        g.setColour (juce::Colour (0xffaeaeae));
        g.drawMultiLineText ("Programming\nGraphics\nCircuit modeling", 176, 95, 150);
        g.drawMultiLineText ("Concept\nTest, Tuning", 176, 191, 150);
        return sheet.image;
    }
}

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI gui;

    const juce::File folder (argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                      : juce::File (ORVANE_SOURCE_DIR).getChildFile ("out/review"));

    if (! folder.createDirectory())
    {
        std::cerr << "render-controls: cannot create " << folder.getFullPathName() << std::endl;
        return 1;
    }

    TQRLNF inHouse;
    QJBar::LNF barLook;

    const std::pair<const char*, juce::Image> renders[] = {
        { "panel", renderPanel (false, 0.62f) },
        { "panel-bypassed", renderPanel (true, 0.0f) },
        { "knobs", renderKnobs() },
        { "in-button-and-meter", renderButtonAndMeter() },
        { "menu-settings", renderSettingsMenu (inHouse) },
        { "menu-calibration", renderSettingsSubMenu (inHouse, "Calibration", 3) },
        { "menu-oversampling", renderSettingsSubMenu (inHouse, "Oversampling", 2) },
        { "menu-bar", renderBarMenu (barLook, 3) },
        { "toolbar-and-bar-buttons", renderButtonsSheet() },
        { "about", renderAbout() },
    };

    for (const auto& [name, image] : renders)
    {
        if (! image.isValid() || ! ArtworkKit::writePng (image, folder.getChildFile (juce::String (name) + ".png")))
        {
            std::cerr << "render-controls: cannot write " << name << std::endl;
            return 1;
        }
    }

    std::cout << "render-controls: wrote the review renders into " << folder.getFullPathName() << std::endl;
    return 0;
}
