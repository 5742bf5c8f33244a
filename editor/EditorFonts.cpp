#include "EditorFonts.h"

#include <OrvaneFonts.h>

#include <mutex>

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

std::shared_ptr<EditorFonts> EditorFonts::share()
{
    static std::mutex lock;
    static std::weak_ptr<EditorFonts> current;

    const std::lock_guard<std::mutex> guard (lock);

    if (auto fonts = current.lock())
        return fonts;

    auto fonts = std::make_shared<EditorFonts>();
    current = fonts;
    return fonts;
}

EditorFonts::EditorFonts()
    : plainFace (loadFace (OrvaneFonts::DejaVuSans_ttf, OrvaneFonts::DejaVuSans_ttfSize)),
      boldFace (loadFace (OrvaneFonts::DejaVuSansBold_ttf, OrvaneFonts::DejaVuSansBold_ttfSize)),
      lookAndFeel (std::make_unique<TypefaceLookAndFeel> (plainFace, boldFace))
{
    // The framework's setter may not throw, yet refers to the look through a weak reference that
    // it makes on the way: made here, memory running out leaves as an exception.
    const juce::WeakReference<juce::LookAndFeel> madeBeforeTheSetter (lookAndFeel.get());
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());

    // Fonts resolved before now keep their faces in the framework's cache.
    juce::Typeface::clearTypefaceCache();
}

EditorFonts::~EditorFonts()
{
    // Clearing its caches, the framework refills them and allocates: memory running out there
    // would throw out of this destructor and end the host's process. Whatever the caches still
    // hold of our faces holds them by reference, so they stay valid as they are.
    try
    {
        if (&juce::LookAndFeel::getDefaultLookAndFeel() == lookAndFeel.get())
        {
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
            juce::Typeface::clearTypefaceCache();
        }
    }
    catch (...)
    {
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
