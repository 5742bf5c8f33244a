// Cost of the two gain-curve look-ups the compressor model makes in its per-sample gain solve
// (the diode-bridge gain up to six times and the ratio curve up to six times per sample), per call
// over a seeded spread of inputs, against baselines in the same run: the bridge's own formula and
// a plain clamped linear interpolation in a table of the same size.

#include "RatioTable.h"
#include "TQRDiodeBridgeLUT.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
    constexpr int numInputs = 4096;

    std::vector<float> seededInputs (float low, float high)
    {
        std::mt19937 generator (0x4b373752);
        std::uniform_real_distribution<float> distribution (low, high);
        std::vector<float> inputs ((size_t) numInputs);

        for (auto& x : inputs)
            x = distribution (generator);

        return inputs;
    }

    const TQRDiodeBridgeLUT& bridge()
    {
        static const auto table = std::make_unique<TQRDiodeBridgeLUT>();
        return *table;
    }

    // Runs `lookup` over the inputs and reports the time per call as per_lookup.
    template <typename Lookup>
    void runLookups (benchmark::State& state, const std::vector<float>& inputs, Lookup&& lookup)
    {
        std::vector<float> outputs (inputs.size());

        for (auto _ : state)
        {
            for (size_t i = 0; i < inputs.size(); ++i)
                outputs[i] = lookup (inputs[i]);

            benchmark::DoNotOptimize (outputs.data());
            benchmark::ClobberMemory();
        }

        state.SetItemsProcessed ((int64_t) state.iterations() * (int64_t) inputs.size());
        // Seconds per call, printed with an SI prefix ("2.1n" is 2.1 ns).
        state.counters["per_lookup"] = benchmark::Counter ((double) inputs.size(),
                                                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }

    // Baseline: the plainest linear interpolation in a 32768-entry table, index clamped to the table.
    float plainInterpolation (const float* table, float position)
    {
        position = position < 0.0f ? 0.0f : (position > 32766.0f ? 32766.0f : position);
        const int index = (int) position;
        const float fraction = position - (float) index;
        return table[index] + fraction * (table[index + 1] - table[index]);
    }

    // Control voltages in the table's range (where the solve spends nearly all its time) and a
    // spread that reaches a fifth above it, where the look-up evaluates the formula.
    void BM_BridgeLookupInRange (benchmark::State& state)
    {
        const auto& curve = bridge();
        runLookups (state, seededInputs (0.0f, 10.0f), [&] (float v) { return curve.lookup (v); });
    }

    void BM_BridgeLookupInAndAboveRange (benchmark::State& state)
    {
        const auto& curve = bridge();
        runLookups (state, seededInputs (0.0f, 12.0f), [&] (float v) { return curve.lookup (v); });
    }

    void BM_BridgeFormula (benchmark::State& state)
    {
        runLookups (state, seededInputs (0.0f, 10.0f), [] (float v) { return TQRDiodeBridgeLUT::func (v); });
    }

    void BM_PlainInterpolation (benchmark::State& state)
    {
        const float* table = bridge().getTable().data();
        runLookups (state, seededInputs (0.0f, 10.0f), [table] (float v) { return plainInterpolation (table, v * 3276.8f); });
    }

    // Side-chain levels from silence (and the negative half of the unrectified side chain) to half
    // again the table's range, for ratio index state.range (0); levels inside the range only; and
    // levels only above the range, where the continuation is computed.
    void BM_RatioLookupInRange (benchmark::State& state)
    {
        const auto& curve = *RatioTable::forRatioIndex ((int) state.range (0));
        runLookups (state, seededInputs (curve.minInput, curve.maxInput), [&] (float y) { return curve.lookup (y); });
    }

    void BM_RatioLookupInAndAboveRange (benchmark::State& state)
    {
        const auto& curve = *RatioTable::forRatioIndex ((int) state.range (0));
        runLookups (state, seededInputs (-0.2f * curve.maxInput, 1.5f * curve.maxInput), [&] (float y) { return curve.lookup (y); });
    }

    void BM_RatioLookupAboveRange (benchmark::State& state)
    {
        const auto& curve = *RatioTable::forRatioIndex ((int) state.range (0));
        runLookups (state, seededInputs (curve.maxInput, 10.0f * curve.maxInput), [&] (float y) { return curve.lookup (y); });
    }
}

BENCHMARK (BM_PlainInterpolation);
BENCHMARK (BM_BridgeLookupInRange);
BENCHMARK (BM_BridgeLookupInAndAboveRange);
BENCHMARK (BM_BridgeFormula);
BENCHMARK (BM_RatioLookupInRange)->Arg (0)->Arg (4);
BENCHMARK (BM_RatioLookupInAndAboveRange)->DenseRange (0, RatioTable::numRatios - 1);
BENCHMARK (BM_RatioLookupAboveRange)->Arg (0)->Arg (4);
