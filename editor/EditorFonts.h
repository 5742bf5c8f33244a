#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The editor's typefaces: DejaVu Sans and DejaVu Sans Bold, the faces the artwork is drawn with,
    compiled into the program so that the window's texts look the same on every machine whatever
    fonts it has installed.

    Hold them through share() while any editor window exists: while they are held, the framework's
    default look-and-feel is one whose default sans-serif typeface is DejaVu (bold fonts get the
    bold face), so every text drawn in a plain font, the menus' and the labels' included, comes out
    in DejaVu. The framework's own default comes back with the last holder. */
class EditorFonts
{
public:
    /** The fonts every window shares: made for the first holder, kept while any holds them. When
        making them fails (memory running out), the exception leaves and nothing is kept, so the
        next window makes them anew (a juce::SharedResourcePointer would keep counting an object it
        failed to make, and hand every later holder none). */
    static std::shared_ptr<EditorFonts> share();

    /** Loads both faces and makes them the default sans-serif typefaces (windows use share()). */
    EditorFonts();

    /** Restores the framework's default look-and-feel, unless something else replaced ours, and
        clears the framework's typeface caches; nothing thrown there leaves it. */
    ~EditorFonts();

    /** DejaVu Sans at a height in pixels. */
    juce::Font plain (float height) const;

    /** DejaVu Sans Bold at a height in pixels. */
    juce::Font bold (float height) const;

    /** The plain face (never null once constructed). */
    juce::Typeface::Ptr getPlainTypeface() const noexcept { return plainFace; }

    /** The bold face (never null once constructed). */
    juce::Typeface::Ptr getBoldTypeface() const noexcept { return boldFace; }

private:
    /** The framework's look answering the default sans-serif font with our faces. */
    class TypefaceLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        TypefaceLookAndFeel (juce::Typeface::Ptr plain, juce::Typeface::Ptr bold);
        juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    private:
        juce::Typeface::Ptr plainFace, boldFace;
    };

    juce::Typeface::Ptr plainFace, boldFace;
    std::unique_ptr<TypefaceLookAndFeel> lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorFonts)
};
