#pragma once

#include "OrvaneK77RData.h"

#include <array>
#include <cstddef>

/** The 13 factory programs of the channel, by number. */
namespace FactoryPrograms
{
/** Number of factory programs. */
constexpr int count = 13;

/** One factory program: its name and its settings (calibration and meter mode at the record
        defaults, in circuit). */
struct Program
{
    const char* name; ///< shown to hosts
    OrvaneK77RData data; ///< the settings
};

/** The programs, in number order; the external side-chain switch is the record default and
        is set by the processor from the host format. */
std::array<Program, count> make();
} // namespace FactoryPrograms
