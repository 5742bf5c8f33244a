#pragma once

#include <array>

/** Texts of the VST 2 speaker-arrangement types 0 to 28, as the processor's arrangement texts
    store them; a type outside that range has an empty text. Types 17 and 20 end in a blank. */
namespace Vst2SpeakerArrangementNames
{
constexpr std::array<const char*, 29> names {
    "M",
    "L R",
    "Ls Rs",
    "Lc Rc",
    "Sl Sr",
    "C Lfe",
    "L R C",
    "L R S",
    "L R C Lfe",
    "L R Lfe S",
    "L R C S",
    "L R Ls Rs",
    "L R C Lfe S",
    "L R Lfe Ls Rs",
    "L R C Ls Rs",
    "L R C Lfe Ls Rs",
    "L R C Ls Rs Cs",
    "L R Ls Rs Sl Sr ",
    "L R C Lfe Ls Rs Cs",
    "L R Lfe Ls Rs Sl Sr",
    "L R C Ls Rs Lc Rc ",
    "L R C Ls Rs Sl Sr",
    "L R C Lfe Ls Rs Lc Rc",
    "L R C Lfe Ls Rs Sl Sr",
    "L R C Ls Rs Lc Rc Cs",
    "L R C Ls Rs Cs Sl Sr",
    "L R C Lfe Ls Rs Lc Rc Cs",
    "L R C Lfe Ls Rs Cs Sl Sr",
    "L R C Lfe Ls Rs Tfl Tfc Tfr Trl Trr Lfe2"
};

/** The text of an arrangement type; empty outside 0 to 28. */
constexpr const char* forType (int type) noexcept
{
    return type >= 0 && type < (int) names.size() ? names[(size_t) type] : "";
}
} // namespace Vst2SpeakerArrangementNames
