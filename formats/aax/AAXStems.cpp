/*
 * Maps AAX stem formats to channel counts and arrangement labels through one fixed table, searched
 * linearly. The reverse direction, from a channel count to a stem format, is a fixed choice of one
 * stem per count.
 */
#include "AAXStems.h"

#include <array>

namespace
{
struct KnownStem
{
    AAX_EStemFormat stem;
    int channels;
    const char* arrangement;
};

// Two counts have more than one stem here: 4 (LCRS and quad) and 7 (three layouts), so a count
// alone does not name a stem.
constexpr std::array<KnownStem, 13> knownStems { {
    { AAX_STEM_FORMAT (0, 1), 1, "M" },
    { AAX_STEM_FORMAT (1, 2), 2, "L R" },
    { AAX_STEM_FORMAT (2, 3), 3, "L C R" },
    { AAX_STEM_FORMAT (3, 4), 4, "L C R S" },
    { AAX_STEM_FORMAT (4, 4), 4, "L R Ls Rs" },
    { AAX_STEM_FORMAT (5, 5), 5, "L C R Ls Rs" },
    { AAX_STEM_FORMAT (6, 6), 6, "L C R Ls Rs LFE" },
    { AAX_STEM_FORMAT (7, 6), 6, "L C R Ls Cs Rs" },
    { AAX_STEM_FORMAT (8, 7), 7, "L C R Ls Cs Rs LFE" },
    { AAX_STEM_FORMAT (9, 7), 7, "L Lc C Rc R Ls Rs" },
    { AAX_STEM_FORMAT (10, 8), 8, "L Lc C Rc R Ls Rs LFE" },
    { AAX_STEM_FORMAT (11, 7), 7, "L C R Lss Rss Lsr Rsr" },
    { AAX_STEM_FORMAT (12, 8), 8, "L C R Lss Rss Lsr Rsr LFE" },
} };

// Returns the first entry with the stem, or null when the table has none.
const KnownStem* find (AAX_EStemFormat stem) noexcept
{
    for (const auto& known : knownStems)
        if (known.stem == stem)
            return &known;

    return nullptr;
}
} // namespace

AAX_EStemFormat AAXStems::stemForChannelCount (int channels) noexcept
{
    switch (channels)
    {
        case 1:
            return AAX_STEM_FORMAT (0, 1);
        case 2:
            return AAX_STEM_FORMAT (1, 2);
        case 3:
            return AAX_STEM_FORMAT (2, 3);
        // For 4 channels the quad stem is chosen, not LCRS.
        case 4:
            return AAX_STEM_FORMAT (4, 4);
        case 5:
            return AAX_STEM_FORMAT (5, 5);
        case 6:
            return AAX_STEM_FORMAT (6, 6);
        // For 7 channels the layout with side and rear surrounds is chosen.
        case 7:
            return AAX_STEM_FORMAT (11, 7);
        case 8:
            return AAX_STEM_FORMAT (12, 8);
        // A count of 0, a negative count or one above 8 has no stem.
        default:
            return AAX_eStemFormat_None;
    }
}

// A stem the table lacks counts as 0 channels.
int AAXStems::channelCountOf (AAX_EStemFormat stem) noexcept
{
    const auto* known = find (stem);
    return known != nullptr ? known->channels : 0;
}

// A stem the table lacks gets an empty arrangement rather than null, so callers can always read
// the result as text.
const char* AAXStems::arrangementOf (AAX_EStemFormat stem) noexcept
{
    const auto* known = find (stem);
    return known != nullptr ? known->arrangement : "";
}
