// Demonstrates the compressor model's two gain curves.
//
// Usage: orvane_curves [output.csv]
//
// Writes the diode-bridge gain (control voltage -> linear gain) and the five ratio curves
// (side-chain level -> hold-capacitor target voltage), read through the same look-ups the circuit
// model uses, as CSV with the columns curve,input,output: to the named file, or to standard output
// when no file is named. A short summary goes to standard output (to standard error when the CSV
// takes standard output).

#include "RatioTable.h"
#include "TQRDiodeBridgeLUT.h"
#include "TQRK77RCompressor.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace
{
    const char* const ratioNames[RatioTable::numRatios] = { "1.5:1", "2:1", "3:1", "4:1", "6:1" };

    double toDecibels (float gain)
    {
        return gain > 0.0f ? 20.0 * std::log10 ((double) gain) : -HUGE_VAL;
    }

    void writeCurves (std::FILE* csv, const TQRDiodeBridgeLUT& bridge)
    {
        std::fprintf (csv, "curve,input,output\n");

        // Past 10 V the look-up hands over to the formula; show a little of that too.
        for (int i = 0; i <= 1200; ++i)
        {
            const float volts = (float) i * 0.01f;
            std::fprintf (csv, "diode-bridge gain,%.6g,%.9g\n", (double) volts, (double) bridge.lookup (volts));
        }

        for (int r = 0; r < RatioTable::numRatios; ++r)
        {
            const auto& curve = *RatioTable::forRatioIndex (r);

            // From silence to a fifth past the table's end, where the continuation takes over.
            const int points = 1200;
            for (int i = 0; i <= points; ++i)
            {
                const float level = 1.2f * curve.maxInput * (float) i / (float) points;
                std::fprintf (csv, "ratio %s,%.6g,%.9g\n", ratioNames[r], (double) level, (double) curve.lookup (level));
            }
        }
    }

    // Side-chain level from which the continuation holds its value.
    float levelWhereHeld (const RatioTable& curve)
    {
        return curve.minInput + (float) curve.heldPosition * curve.step;
    }

    // The curve of ratio index r as the compressor model uses it at a model rate and attack
    // (1 Slow, 2 Fast): how far its continuation is followed depends on the attack coefficient.
    RatioTable curveAsUsed (int ratioIndex, double rate, int compressMode)
    {
        auto model = std::make_unique<TQRK77RCompressor>();
        model->prepareToPlay (rate, 1);
        OrvaneK77RData settings;
        settings.ratioIndex = ratioIndex;
        settings.compressMode = compressMode;
        model->update (settings);
        return model->ratioTable;
    }

    void printSummary (std::FILE* out, const TQRDiodeBridgeLUT& bridge)
    {
        std::fprintf (out, "Diode-bridge gain element (control voltage -> gain):\n");

        for (float volts : { 0.0f, 0.1f, 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f, 10.0f })
            std::fprintf (out, "  %5.2f V  %8.2f dB%s\n", (double) volts, toDecibels (bridge.lookup (volts)), volts == 0.1f ? "  (rest)" : "");

        std::fprintf (out, "\nRatio curves (side-chain level -> hold-capacitor target in volts):\n");

        for (int r = 0; r < RatioTable::numRatios; ++r)
        {
            const auto& curve = *RatioTable::forRatioIndex (r);

            int lowest = 0;
            for (int i = 1; i < curve.size; ++i)
                if (curve.table[i] < curve.table[lowest])
                    lowest = i;

            const bool rises = curve.table[curve.size - 1] > curve.table[curve.size - 2];

            std::fprintf (out, "  %-5s  levels %.6g ... %.6g  targets %.6g ... %.6g, lowest %.6g at entry %d; above the range %s\n",
                          ratioNames[r],
                          (double) curve.minInput,
                          (double) curve.maxInput,
                          (double) curve.table[0],
                          (double) curve.table[curve.size - 1],
                          (double) curve.table[lowest],
                          lowest,
                          rises ? "rises" : "holds its last entry at every rate and attack");

            // The falling curve is not followed above its range at all.
            if (! rises)
                continue;

            const struct
            {
                const char* name;
                double rate;
                int compressMode;
            } attacks[] = { { "Fast at 8 kHz", 8000.0, 2 }, { "Fast at 48 kHz", 48000.0, 2 }, { "Slow at 768 kHz", 768000.0, 1 } };

            for (const auto& attack : attacks)
            {
                const auto used = curveAsUsed (r, attack.rate, attack.compressMode);
                const float heldLevel = levelWhereHeld (used);
                std::fprintf (out, "         %-16s followed %7d steps past its end, to level %.4g (%.3g times its end), and held at %.6g V\n",
                              attack.name,
                              (int) (used.heldPosition - (used.size - 1)),
                              (double) heldLevel,
                              (double) (heldLevel / used.maxInput),
                              (double) used.lookup (HUGE_VALF));
            }
        }
    }
}

int main (int argc, char* argv[])
{
    if (argc > 2)
    {
        std::fprintf (stderr, "usage: orvane_curves [output.csv]\n");
        return 2;
    }

    const auto bridge = std::make_unique<TQRDiodeBridgeLUT>();

    std::FILE* csv = stdout;
    if (argc == 2)
    {
        csv = std::fopen (argv[1], "w");
        if (csv == nullptr)
        {
            std::fprintf (stderr, "orvane_curves: cannot write %s\n", argv[1]);
            return 1;
        }
    }

    writeCurves (csv, *bridge);

    if (csv != stdout && std::fclose (csv) != 0)
    {
        std::fprintf (stderr, "orvane_curves: failed writing %s\n", argv[1]);
        return 1;
    }

    printSummary (csv == stdout ? stderr : stdout, *bridge);
    return 0;
}
