#!/usr/bin/env bash
# Counts the instructions of the block call through the VST 3 adapter with valgrind's callgrind
# (stable from run to run): bench/Vst3AdapterBench runs "Drums Crush" on ProcessorBench's stereo
# drum-like signal in 512-sample blocks at 48 kHz through the built VST 3 module, at oversampling
# factor 1. Prints, per sample per channel, the whole block call (our entry layer, the framework's
# wrapper and the processor), the processor's processBlock inside it, and what the adapter adds.
# Compare the processBlock figure with tools/callgrind-processor.sh 1 (the processor alone).
# Counting starts at the entry the host calls, the audio-processor interface's thunk: were the
# function behind it matched as well, entering it would switch counting off again.
# Usage: tools/callgrind-vst3.sh   (uses build/release)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build_stage release -DCMAKE_BUILD_TYPE=Release -- --target Vst3AdapterBench

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
out="$work/callgrind.out"

valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='*thunk to *GuardedComponent::process(*' \
    "$root/build/release/bench/Vst3AdapterBench" --benchmark_filter='^adapterProcessCounted/' > /dev/null 2>&1
callgrind_annotate --inclusive=yes --threshold=100 "$out" > "$work/annotated"

total=$(awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }' "$work/annotated")
processor=$({ grep -E 'OrvaneK77RAudioProcessor::processBlock\(' "$work/annotated" || true; } | awk '{ gsub(",", "", $1); s += $1 } END { print s + 0 }')

awk -v t="$total" -v p="$processor" 'BEGIN {
    n = 64 * 512 * 2
    printf "block call through the VST 3 adapter %8.1f instructions per sample per channel\n", t / n
    printf "processBlock inside it               %8.1f\n", p / n
    printf "added by the adapter                 %8.1f (%.2f %% of processBlock)\n", (t - p) / n, 100 * (t - p) / p
}'
