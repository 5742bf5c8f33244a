/*
 * Tests the three image knobs: their size, slider setup and default sweep, and that the drawn
 * pointer turns with the value. findPointerDegrees locates the pointer in a rendering by weighting
 * every bright pixel within a radius of the centre by its brightness and turning the mean offset
 * into a clockwise angle from twelve o'clock. The parameterised test sets each knob to 0, 0.5 and
 * 1, optionally replacing its sweep, and checks both the rendered angle and getPointerAngle
 * against linear interpolation between startAngle and endAngle. The last test shows that
 * getPointerAngle follows the raw value, not the skewed slider position.
 */
#include "RenderHelpers.h"

#include <Knobs.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
    /** Finds the knob's white pointer in a rendering and returns its angle in degrees, clockwise
        from twelve o'clock; NaN when no pointer is visible. */
    double findPointerDegrees (const juce::Image& image, float searchRadius)
    {
        // Centre of the rendering, in image pixels.
        const auto cx = 0.5 * image.getWidth();
        const auto cy = 0.5 * image.getHeight();
        double sumX = 0.0, sumY = 0.0, weight = 0.0;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                // Offsets run from each pixel's centre to the image centre, hence the 0.5.
                const auto dx = x + 0.5 - cx;
                const auto dy = y + 0.5 - cy;

                // Only pixels within searchRadius count, so bright parts beyond the cap cannot
                // pull the mean.
                if (std::hypot (dx, dy) > searchRadius)
                    continue;

                const auto b = RenderHelpers::brightness (image.getPixelAt (x, y));

                // Brightness above 200 selects the white pointer; each such pixel is weighted by
                // its brightness.
                if (b > 200.0f)
                {
                    sumX += dx * b;
                    sumY += dy * b;
                    weight += b;
                }
            }
        }

        // With no bright pixel at all, NaN lets the caller report a missing pointer.
        if (weight == 0.0)
            return std::nan ("");

        // atan2 takes x first and negated y, so 0 is up and angles grow clockwise: a pointer to
        // the right has sumX > 0 and sumY = 0, giving atan2 (1, 0) = 90 degrees.
        return juce::radiansToDegrees (std::atan2 (sumX / weight, -sumY / weight));
    }

    // One knob under test: a factory, the cap radius that bounds the pointer search, and an
    // optional sweep in degrees.
    struct KnobCase
    {
        const char* name;
        std::function<std::unique_ptr<ImageKnob>()> make;
        float capRadius;       // the cap's radius in component pixels
        float startDegrees;    // NaN: keep the class's default sweep
        float endDegrees;
    };

    void PrintTo (const KnobCase& c, std::ostream* os) { *os << c.name; }

    class KnobPointer : public ::testing::TestWithParam<KnobCase> {};
}

TEST_P (KnobPointer, PointsAtStartAngleAtMinimumEndAngleAtMaximumAndTheirMeanHalfWay)
{
    const auto& param = GetParam();
    auto knob = param.make();

    if (! std::isnan (param.startDegrees))
    {
        // The sweep is written in radians directly into the public fields.
        knob->startAngle = juce::degreesToRadians (param.startDegrees);
        knob->endAngle = juce::degreesToRadians (param.endDegrees);
    }

    const auto start = juce::radiansToDegrees ((double) knob->startAngle);
    const auto end = juce::radiansToDegrees ((double) knob->endAngle);

    for (const auto value : { 0.0, 0.5, 1.0 })
    {
        knob->setValue (value, juce::dontSendNotification);
        // Linear interpolation: a sweep of -120 to 105 at 0.5 expects -7.5 degrees.
        const auto expected = start + (end - start) * value;
        const auto image = RenderHelpers::render (*knob, 2.0f);
        // The render is at scale 2, so the search radius is twice the cap radius.
        const auto found = findPointerDegrees (image, 2.0f * param.capRadius);

        ASSERT_FALSE (std::isnan (found)) << "no pointer visible at value " << value;
        // Angles beyond 180 degrees wrap round on screen.
        EXPECT_NEAR (std::remainder (found - expected, 360.0), 0.0, 1.5) << "value " << value;
        // getPointerAngle must agree with the same interpolation, in radians, to within 1e-5.
        EXPECT_NEAR (knob->getPointerAngle(), juce::degreesToRadians (expected), 1.0e-5);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Knobs, KnobPointer,
    ::testing::Values (
        KnobCase { "BigKnobDefaultSweep", [] { return std::make_unique<BigKnob> ("ignored"); }, 35.0f, NAN, NAN },
        KnobCase { "BigKnobLimitLevelSweep", [] { return std::make_unique<BigKnob>(); }, 35.0f, -120.0f, 120.0f },
        KnobCase { "MidKnobThresholdSweep", [] { return std::make_unique<MidKnob>(); }, 21.0f, -120.0f, 105.0f },
        KnobCase { "MidKnobDefaultSweep", [] { return std::make_unique<MidKnob>(); }, 21.0f, NAN, NAN },
        KnobCase { "SmallKnobLimitSweep", [] { return std::make_unique<SmallKnob>(); }, 15.5f, -30.0f, 30.0f },
        KnobCase { "SmallKnobDefaultSweep", [] { return std::make_unique<SmallKnob>(); }, 15.5f, NAN, NAN }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (Knobs, ConstructionGivesSizeRangeStyleAndDefaultSweep)
{
    const BigKnob big ("Ratio");
    const MidKnob mid;
    const SmallKnob small;

    EXPECT_EQ (big.getBounds(), juce::Rectangle<int> (0, 0, 120, 120));
    EXPECT_EQ (mid.getBounds(), juce::Rectangle<int> (0, 0, 72, 72));
    EXPECT_EQ (small.getBounds(), juce::Rectangle<int> (0, 0, 54, 54));
    EXPECT_TRUE (big.getName().isEmpty()) << "the name argument is not used";

    for (const ImageKnob* knob : { (const ImageKnob*) &big, (const ImageKnob*) &mid, (const ImageKnob*) &small })
    {
        EXPECT_EQ (knob->getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ (knob->getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (knob->getMinimum(), 0.0);
        EXPECT_EQ (knob->getMaximum(), 1.0);
        EXPECT_EQ (knob->getInterval(), 0.0);
        // 2.618 radians is about 150 degrees, the sweep a case keeps when it gives NaN.
        EXPECT_FLOAT_EQ (knob->startAngle, -2.618f);
        EXPECT_FLOAT_EQ (knob->endAngle, 2.618f);
        EXPECT_EQ (knob->getWheelAccumulator(), 0.0f);
    }
}

TEST (Knobs, AngleIgnoresTheSlidersSkew)
{
    SmallKnob knob;
    // A skew of 0.3 moves the slider's proportional position away from 0.25; the angle must not
    // follow it.
    knob.setSkewFactor (0.3);
    knob.setValue (0.25, juce::dontSendNotification);
    // 5.236 is endAngle minus startAngle, so the expected angle is -2.618 + 1.309 = -1.309
    // radians.
    EXPECT_NEAR (knob.getPointerAngle(), -2.618f + 5.236f * 0.25f, 1.0e-5f);
}
