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
    report_share "the format" "$@"
}

count_instructions Vst2AdapterBench blockCallCounted Vst2Adapter::processReplacingCallback "$@"
