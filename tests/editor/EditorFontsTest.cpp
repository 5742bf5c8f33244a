// The editor's fonts when memory runs out while they are made or let go: a window that failed to
// make them leaves nothing behind for the next one, and letting them go never throws.

#include "EditorFonts.h"
#include "ThreadAllocationCounter.h"

#include <gtest/gtest.h>

#include <new>

TEST (EditorFonts, FontsThatFailedToBeMadeAreMadeAnewForTheNextWindow)
{
    // The k-th allocation of making the fonts fails, for every k until making them takes fewer.
    for (int k = 1;; ++k)
    {
        bool reached = false;

        {
            ThreadAllocationFailure failure (k);

            try
            {
                const auto fonts = EditorFonts::share();
            }
            catch (const std::bad_alloc&)
            {
            }

            reached = failure.happened();
        }

        // The next window gets complete fonts, which texts resolve to.
        const auto fonts = EditorFonts::share();
        ASSERT_NE (fonts, nullptr) << "after allocation " << k << " failed";
        ASSERT_NE (fonts->getPlainTypeface(), nullptr) << "after allocation " << k << " failed";
        ASSERT_NE (fonts->getBoldTypeface(), nullptr) << "after allocation " << k << " failed";
        EXPECT_EQ (juce::Font (13.0f).getTypefacePtr(), fonts->getPlainTypeface()) << "after allocation " << k << " failed";

        if (! reached)
        {
            RecordProperty ("allocationsFailedInTurn", k - 1);
            break;
        }

        ASSERT_LT (k, 100000) << "no end to the allocations of the fonts";
    }
}

TEST (EditorFonts, LettingTheFontsGoWithAnAllocationFailingNeverThrows)
{
    // Letting the last holder go clears the framework's caches, which refill and allocate: an
    // exception leaving there would end the process.
    for (int k = 1;; ++k)
    {
        auto fonts = EditorFonts::share();
        juce::Font (13.0f).getTypefacePtr(); // the caches hold something to clear
        bool reached = false;

        {
            ThreadAllocationFailure failure (k);
            fonts.reset();
            reached = failure.happened();
        }

        EXPECT_NE (juce::Font (13.0f).getTypefacePtr(), nullptr);

        if (! reached)
        {
            RecordProperty ("allocationsFailedInTurn", k - 1);
            break;
        }

        ASSERT_LT (k, 100000) << "no end to the allocations of letting the fonts go";
    }
}
