#!/usr/bin/env bash
# Counts the instructions of the VST 2 block call (the plug-in library's processReplacing, our
# layer and the framework's effect around the processor) with valgrind's callgrind while
# bench/Vst2AdapterBench runs "Drums Crush" on the processor benchmark's signal, and prints them per
# sample per channel beside those of the processor's own processBlock inside the same calls, with
# the share the format adds.
# Usage: tools/callgrind-vst2.sh [factor ...]   (default: 1 16); uses build/release. The library
# runs the build of the core's loops its host supports (AVX2 where available).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/callgrind-common.sh"

report () {
    local processor
    processor=$(cost_of 'OrvaneK77RAudioProcessor::processBlock\(')

    awk -v t="$2" -v p="$processor" -v calls="$3" -v f="$1" 'BEGIN {
        n = calls * 512 * 2
        printf "factor %2d: block call %8.1f, processBlock %8.1f instructions per sample per channel; the format adds %.2f %%\n", f, t / n, p / n, 100 * (t - p) / p
    }'
}

count_instructions Vst2AdapterBench blockCallCounted Vst2Adapter::processReplacingCallback "$@"
