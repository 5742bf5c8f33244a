#pragma once

#include <juce_graphics/juce_graphics.h>

/** Access to the editor's PNG images compiled into the program. */
namespace EditorImages
{
    /** Decodes an embedded PNG through the framework's image cache, so that every component using
        the same picture shares one decoded image. A missing or undecodable picture gives an invalid
        image, which the components simply do not draw. */
    juce::Image load (const char* data, int numBytes);
}
