#!/usr/bin/env bash
# Counts the instructions of the Audio Unit block call (AudioUnitRender: the stand-in base's
# dispatch, the adapter's Render with its input pulls and channel list, and the processor) with
# valgrind's callgrind while bench/AUAdapterBench runs "Drums Crush" on the processor benchmark's
# signal, and prints them per sample per channel beside those of the processor's own processBlock
# inside the same calls, with the share the format adds; first with the side chain open, then with
# a stereo key connected.
# Usage: tools/callgrind-au.sh [factor ...]   (default: 1 16); uses build/release. Runs the AVX2
# build of the core's dispatched loops; SIMD=baseline runs the SSE2 build.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/callgrind-common.sh"

report () {
    local processor adapter
    processor=$(cost_of 'OrvaneK77RAudioProcessor::processBlock\(')
    adapter=$(cost_of 'JuceAU::Render\(')

    awk -v t="$2" -v p="$processor" -v a="$adapter" -v calls="$3" -v f="$1" 'BEGIN {
        n = calls * 512 * 2
        printf "factor %2d: block call %8.1f (Render %8.1f), processBlock %8.1f instructions per sample per channel; the format adds %.2f %% (Render alone %.2f %%)\n", f, t / n, a / n, p / n, 100 * (t - p) / p, 100 * (a - p) / p
    }'
}

echo "side chain open:"
count_instructions AUAdapterBench renderCallCounted AudioUnitRender "$@"
echo "stereo key connected:"
count_instructions AUAdapterBench renderCallSideChainCounted AudioUnitRender "$@"
