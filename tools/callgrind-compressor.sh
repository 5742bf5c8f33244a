#!/usr/bin/env bash
# Counts the instructions executed inside TQRK77RCompressor::processSamples with valgrind's
# callgrind (stable from run to run, unlike wall-clock time on a shared machine) while the
# compressor benchmark runs "Drums Crush" on a stereo drum pattern in 512-sample host blocks at
# 48 kHz, and prints them per host sample and channel, with the share of the filters and of the
# per-sample circuit.
# Usage: tools/callgrind-compressor.sh [factor ...]   (default: 1 16); uses build/release.
# Runs the AVX2 build of the model's dispatched loops; SIMD=baseline runs the SSE2 build (needed
# on a host without AVX2).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/release"
export CCACHE_SLOPPINESS=time_macros

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j "${JOBS:-4}" --target CompressorBench > /dev/null

avx2=1
[ "${SIMD:-}" = baseline ] && avx2=0

factors=("$@")
[ ${#factors[@]} -eq 0 ] && factors=(1 16)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for factor in "${factors[@]}"; do
    out="$work/callgrind.$factor"
    valgrind --tool=callgrind --callgrind-out-file="$out" \
        --toggle-collect='TQRK77RCompressor::processSamples(*' \
        "$build/bench/CompressorBench" --benchmark_filter="BM_DrumsCrush/factor:$factor/avx2:$avx2\$" --benchmark_min_time=0.05 > /dev/null 2>&1

    annotated="$work/annotated.$factor"
    callgrind_annotate --inclusive=yes --threshold=100 "$out" > "$annotated"
    callgrind_annotate --inclusive=yes --tree=caller --threshold=100 "$out" > "$work/tree.$factor"

    total=$(awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }' "$annotated")
    # Calls of processSamples, from the caller line just above its own entry in the call tree.
    calls=$(grep -B1 -E '\*  .*TQRK77RCompressor::processSamples\(' "$work/tree.$factor" \
        | sed -n -E 's/.*\(([0-9]+)x\).*/\1/p' | head -n 1)
    cost_of () {
        { grep -E "$1" "$annotated" || true; } | awk '{ gsub(",", "", $1); s += $1 } END { print s + 0 }'
    }
    filters=$(( $(cost_of 'SVFilterBase::processChain(Pair)?\(') + $(cost_of 'IIRFilterBase<juce::SpinLock>::processSamples\(') ))
    circuit=$(cost_of 'TQRK77RCompressor::solveGains<')

    awk -v t="$total" -v f="$filters" -v c="$circuit" -v calls="$calls" -v factor="$factor" 'BEGIN {
        n = calls * 512 * 2
        printf "factor %2d: processSamples %8.1f instructions per host sample per channel (%.1f per model sample)\n", factor, t / n, t / n / factor
        printf "           filters %7.1f, gain solve and capacitors %7.1f, rows, mix and meters %7.1f\n", f / n, c / n, (t - f - c) / n
    }'
done
