#include "EditorFonts.h"

#include <OrvaneFonts.h>

namespace
{
juce::Typeface::Ptr loadFace (const char* data, int size)
{
    auto face = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    jassert (face != nullptr);
    return face;
}
} // namespace

EditorFonts::TypefaceLookAndFeel::TypefaceLookAndFeel (juce::Typeface::Ptr plain, juce::Typeface::Ptr bold)
    : plainFace (std::move (plain)), boldFace (std::move (bold))
{
}

juce::Typeface::Ptr EditorFonts::TypefaceLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        if (auto face = font.isBold() ? boldFace : plainFace)
            return face;

    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

EditorFonts::EditorFonts()
    : plainFace (loadFace (OrvaneFonts::DejaVuSans_ttf, OrvaneFonts::DejaVuSans_ttfSize)),
      boldFace (loadFace (OrvaneFonts::DejaVuSansBold_ttf, OrvaneFonts::DejaVuSansBold_ttfSize)),
      lookAndFeel (std::make_unique<TypefaceLookAndFeel> (plainFace, boldFace))
{
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());

    // Fonts resolved before now keep their faces in the framework's cache.
    juce::Typeface::clearTypefaceCache();
}

EditorFonts::~EditorFonts()
{
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == lookAndFeel.get())
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }
}

juce::Font EditorFonts::plain (float height) const
{
    return juce::Font (plainFace).withHeight (height);
}

juce::Font EditorFonts::bold (float height) const
{
    return juce::Font (boldFace).withHeight (height);
}
