/*
 * Checks the vertical meter component's default size, state and image sizes, and where
 * `indicatorY` puts the indicator for a position. It also checks which pixels the drawn indicator
 * changes and the colours of its two lines. The drawing tests compare each image against a
 * reference render whose position lies far below the travel, so any pixel that differs belongs to
 * the indicator. `renderAt` builds a fresh meter for every call, so an image depends only on the
 * position given.
 */
#include "RenderHelpers.h"

#include <VertMeter.h>

#include <gtest/gtest.h>

namespace
{
    // A new meter for each render, so no state from an earlier render can leak into the image.
    juce::Image renderAt (float position)
    {
        VertMeter meter;
        meter.indicatorPosition = position;
        return RenderHelpers::render (meter);
    }

    // Sum of absolute red, green and blue differences, with alpha ignored; for example (10,20,30)
    // against (12,20,25) gives 2 + 0 + 5 = 7, and 0 means the colours match.
    int channelDifference (juce::Colour a, juce::Colour b)
    {
        return std::abs ((int) a.getRed() - (int) b.getRed()) + std::abs ((int) a.getGreen() - (int) b.getGreen())
             + std::abs ((int) a.getBlue() - (int) b.getBlue());
    }
}

TEST (VertMeter, ConstructionGivesSizeAndRestingState)
{
    // Taken before construction, so `lastUpdateMs` must be stamped during or after construction.
    const auto before = juce::Time::getMillisecondCounter();
    const VertMeter meter;

    EXPECT_EQ (meter.getBounds(), juce::Rectangle<int> (0, 0, 58, 252));
    EXPECT_EQ (meter.indicatorPosition, 0.5f);
    EXPECT_EQ (meter.indicatorVelocity, 0.0f);
    EXPECT_EQ (meter.indicatorSmoothing, 0.6f);
    EXPECT_GE (meter.lastUpdateMs, before);
    // The cached images are twice the component's 58 x 252 bounds in each direction.
    EXPECT_EQ (meter.backgroundImage.getWidth(), 116);
    EXPECT_EQ (meter.backgroundImage.getHeight(), 504);
    EXPECT_EQ (meter.overlayImage.getWidth(), 116);
    EXPECT_EQ (meter.overlayImage.getHeight(), 504);
}

TEST (VertMeter, IndicatorLiesAtTheStatedRowsAtBottomMiddleAndTop)
{
    // The three rows fit y = height × (0.95 − 0.9 × position): 252 × 0.95 = 239.4, 252 × 0.5 =
    // 126, 252 × 0.05 = 12.6.
    EXPECT_NEAR (VertMeter::indicatorY (0.0f, 252.0f), 239.4f, 1.0e-4f);
    EXPECT_NEAR (VertMeter::indicatorY (0.5f, 252.0f), 126.0f, 1.0e-4f);
    EXPECT_NEAR (VertMeter::indicatorY (1.0f, 252.0f), 12.6f, 1.0e-4f);

    // A position far below the travel draws no line: the difference from it is the indicator alone.
    const auto reference = renderAt (-10.0f);

    for (const auto position : { 0.0f, 0.5f, 1.0f })
    {
        const auto image = renderAt (position);
        const auto y = VertMeter::indicatorY (position, 252.0f);

        // Columns inside the indicator; columns 5 and 44 below must stay unchanged, which bounds
        // its width.
        for (const int x : { 8, 25, 42 })
        {
            // Rows are weighted by how much they changed, so weighted / total is the centre row of
            // the drawn lines.
            double weighted = 0.0, total = 0.0;

            for (int row = 0; row < image.getHeight(); ++row)
            {
                const auto d = channelDifference (image.getPixelAt (x, row), reference.getPixelAt (x, row));

                if (d > 0)
                {
                    // Any changed row more than 2.5 rows from y − 1 would be drawing outside the
                    // indicator.
                    EXPECT_LE (std::abs (row - (y - 1.0f)), 2.5f) << "stray change at row " << row << ", position " << position;
                    weighted += row * (double) d;
                    total += d;
                }
            }

            // Stops this case before the division below if the column shows no change at all.
            ASSERT_GT (total, 0.0) << "no indicator at column " << x << ", position " << position;
            // The two lines centre on y - 1 and y; their middle is row y - 1 in pixel-index terms.
            EXPECT_NEAR (weighted / total, y - 1.0f, 0.3) << "column " << x << ", position " << position;
        }

        // Outside the indicator's columns nothing changes.
        for (int row = 0; row < image.getHeight(); ++row)
        {
            EXPECT_EQ (image.getPixelAt (5, row), reference.getPixelAt (5, row));
            EXPECT_EQ (image.getPixelAt (44, row), reference.getPixelAt (44, row));
        }
    }
}

TEST (VertMeter, LinesHaveTheirColoursWhenTheyFallOnWholeRows)
{
    // Position chosen so the lower line is centred on row 126 and the upper on row 125.
    const auto position = (0.95f - 126.5f / 252.0f) / 0.9f;
    const auto image = renderAt (position);

    // Upper line colour at row 125 and lower line colour at row 126, each checked with a tolerance
    // of 2.
    EXPECT_TRUE (RenderHelpers::near (image.getPixelAt (25, 125), juce::Colour (0xfffd402fu), 2)) << image.getPixelAt (25, 125).toString();
    EXPECT_TRUE (RenderHelpers::near (image.getPixelAt (25, 126), juce::Colour (0xfff82527u), 2)) << image.getPixelAt (25, 126).toString();
}

TEST (VertMeter, DoesNotClampThePosition)
{
    VertMeter meter;
    meter.indicatorPosition = 1.2f;
    RenderHelpers::render (meter);
    // Rendering reads the position but never writes a clamped value back.
    EXPECT_EQ (meter.indicatorPosition, 1.2f);
}
