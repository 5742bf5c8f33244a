#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace juce
{
    // The framework's own delivery of one queued message (Linux message loop); plug-in builds have
    // no modal dispatch loop to call instead.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

/** Small helpers shared by the editor tests that render components into images. */
namespace RenderHelpers
{
    /** Paints an area of width x height at the given scale onto a cleared (transparent) image. */
    inline juce::Image draw (int width, int height, float scale, const std::function<void (juce::Graphics&)>& paint)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * scale),
                           juce::roundToInt ((float) height * scale), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        paint (g);
        return image;
    }

    /** Renders a component at the given scale onto a cleared (transparent) image. */
    inline juce::Image render (juce::Component& component, float scale = 1.0f)
    {
        return draw (component.getWidth(), component.getHeight(), scale,
                     [&component] (juce::Graphics& g) { component.paintEntireComponent (g, true); });
    }

    /** Delivers the messages already queued for the message thread. */
    inline void deliverPendingMessages()
    {
        for (int i = 0; i < 100 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }
    }

    /** Perceived brightness of a pixel, 0 to 255, weighted by its opacity. */
    inline float brightness (juce::Colour c)
    {
        return c.getFloatAlpha() * (0.299f * (float) c.getRed() + 0.587f * (float) c.getGreen() + 0.114f * (float) c.getBlue());
    }

    /** True when two colours differ by at most tolerance in each channel. */
    inline bool near (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance
            && std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
            && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
            && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
    }
}

/** Prints colours as ARGB hex in test failures. */
namespace juce
{
    inline void PrintTo (const Colour& c, std::ostream* os)
    {
        *os << "0x" << c.toString().toStdString();
    }
}
