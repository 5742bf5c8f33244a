#pragma once

#include "standin/AAX_Types.h"

/** The AAX channel layouts (stems) this plug-in declares and understands. */
namespace AAXStems
{
/** The stem a component descriptor declares for a channel count: mono (0, 1), stereo (1, 2),
    (2, 3), (4, 4), (5, 5), (6, 6), (11, 7), (12, 8); none for 0 or more than 8 channels. */
AAX_EStemFormat stemForChannelCount (int channels) noexcept;

/** The channel count of a stem a host reports; 0 for none and for a stem not known here. */
int channelCountOf (AAX_EStemFormat stem) noexcept;

/** The speaker-arrangement text of a stem ("M", "L R", ...); empty for none and for a stem not
    known here. */
const char* arrangementOf (AAX_EStemFormat stem) noexcept;
} // namespace AAXStems
