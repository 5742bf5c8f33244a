#!/usr/bin/env bash
# Counts the instructions executed inside OrvaneK77RAudioProcessor::processBlock with valgrind's
# callgrind (stable from run to run, unlike wall-clock time on a shared machine) and prints them per
# sample per channel, with the share of the circuit models (compressor, transformer, oversampler)
# and the rest of the block chain (calibration, noise floor, meters, crossfade, copies).
# Usage: tools/callgrind-processor.sh [factor ...]   (default: 1 16); uses build/release.
# SIMD=baseline runs the SSE2 build of the core's dispatched loops on an AVX2 host.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/release"
export CCACHE_SLOPPINESS=time_macros

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j "${JOBS:-4}" --target orvane_processor_profile > /dev/null

factors=("$@")
[ ${#factors[@]} -eq 0 ] && factors=(1 16)
blocks=200
samples=$((blocks * 512 * 2))
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for factor in "${factors[@]}"; do
    out="$work/callgrind.$factor"
    valgrind --tool=callgrind --callgrind-out-file="$out" \
        --toggle-collect='OrvaneK77RAudioProcessor::processBlock(*' \
        "$build/tools/orvane-processor-profile" "$factor" "$blocks" ${SIMD:-} > /dev/null 2>&1

    annotated="$work/annotated.$factor"
    callgrind_annotate --inclusive=yes --threshold=100 "$out" > "$annotated"

    total=$(awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }' "$annotated")
    cost_of () {
        # Inclusive cost of every function whose name matches, summed.
        { grep -E "$1" "$annotated" || true; } | awk '{ gsub(",", "", $1); s += $1 } END { print s + 0 }'
    }
    compressor=$(cost_of 'TQRK77RCompressor::processSamples\(')
    transformer=$(cost_of 'OrvaneK77RTransfo::processSamples\(')
    resampling=$(cost_of 'MultiRateFIRIPPResamplerChannel::(interpolate|decimate)\(')
    models=$((compressor + transformer + resampling))

    awk -v t="$total" -v m="$models" -v c="$compressor" -v x="$transformer" -v r="$resampling" -v n="$samples" -v f="$factor" 'BEGIN {
        printf "factor %2d: processBlock %8.1f instructions per sample per channel\n", f, t / n
        printf "           compressor %7.1f, transformer %7.1f, oversampler %7.1f, rest of the chain %7.1f\n", c / n, x / n, r / n, (t - m) / n
    }'
done
