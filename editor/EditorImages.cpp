/*
 * Rejects null or empty data before asking the image cache, returning an invalid image.
 */
#include "EditorImages.h"

namespace EditorImages
{
    juce::Image load (const char* data, int numBytes)
    {
        if (data == nullptr || numBytes <= 0)
            return {};

        return juce::ImageCache::getFromMemory (data, numBytes);
    }
}
