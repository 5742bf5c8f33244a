/*
 * Builds the factory programs from a constant table. Each row holds a program's name and raw
 * control values, and make() copies them field by field into that program's settings. The settings
 * then recompute their factors.
 */
#include "FactoryPrograms.h"

namespace FactoryPrograms
{
namespace
{
    // Modes and the ratio and recovery entries are choice indices as in the legend below; the
    // threshold, gain and limit level are in decibels.
    struct Row
    {
        const char* name;
        double mix, hpf;
        int limitMode, compressMode, ratioIndex;
        double thresholdDb, gainDb;
        int compRecoveryIndex;
        double limitLevelDb;
        int limitRecoveryIndex;
    };

    // Modes: 0 Off, 1 Slow, 2 Fast. Ratios: 0 1.5:1 ... 4 6:1. Recovery: 0 is 100 ms, the last
    // index Auto.
    constexpr Row rows[count] = {
        { "Default", 1.0, 20.0, 0, 2, 2, -4.0, 2.0, 4, 8.0, 3 },
        { "Bass", 1.0, 38.0, 0, 1, 1, -8.0, 4.0, 0, 12.0, 0 },
        { "Drum Bus", 1.0, 57.0, 0, 2, 2, -2.0, 2.0, 0, 12.0, 0 },
        { "Drums Crush", 1.0, 103.0, 1, 1, 2, -2.0, 6.0, 0, 5.5, 0 },
        { "Drums Parallel", 0.2, 24.0, 1, 2, 2, -16.0, 14.0, 0, 5.0, 0 },
        { "EDM Drum Pump", 1.0, 76.0, 2, 1, 2, -20.0, 8.0, 0, 4.5, 0 },
        { "Guitar Acoustic", 1.0, 56.0, 0, 2, 2, -4.0, 2.0, 2, 8.0, 3 },
        { "Guitar Dist.", 1.0, 20.0, 1, 2, 2, -8.0, 4.0, 0, 12.0, 1 },
        { "Mixbus_01", 0.8, 74.0, 0, 2, 2, -2.0, 2.0, 4, 10.5, 0 },
        { "Mixbus_02", 0.1, 69.0, 2, 1, 1, -20.0, 2.0, 0, 10.5, 0 },
        { "Mixbus_03", 0.66, 81.0, 0, 2, 2, -4.0, 6.0, 0, 10.5, 0 },
        { "Vocals Aggressive", 0.9, 64.0, 1, 2, 4, -20.0, 16.0, 0, 4.0, 0 },
        { "Vocals Smooth", 1.0, 20.0, 0, 2, 1, -4.0, 6.0, 4, 8.0, 3 },
    };
} // namespace

// The loop reads `count` rows, so the table must hold exactly that many. For example, "Drums
// Parallel" gives a mix of 0.2, a Slow limiter, Fast compression and the 100 ms compressor
// recovery.
std::array<Program, count> make()
{
    std::array<Program, count> programs {};

    for (int i = 0; i < count; ++i)
    {
        const auto& row = rows[i];
        auto& data = programs[(size_t) i].data;
        programs[(size_t) i].name = row.name;

        data.mixAmount = row.mix;
        data.hpfFrequency = row.hpf;
        data.limitMode = row.limitMode;
        data.compressMode = row.compressMode;
        data.ratioIndex = row.ratioIndex;
        data.thresholdDb = row.thresholdDb;
        data.gainDb = row.gainDb;
        data.compRecoveryIndex = row.compRecoveryIndex;
        data.limitLevelDb = row.limitLevelDb;
        data.limitRecoveryIndex = row.limitRecoveryIndex;
        // This is called only after every field is set, so the recomputed factors follow this
        // program's values and not the defaults.
        data.recomputeFactors();
    }

    return programs;
}
} // namespace FactoryPrograms
