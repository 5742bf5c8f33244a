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

source "$(dirname "${BASH_SOURCE[0]}")/callgrind-common.sh"

report () {
    local filters circuit
    filters=$(( $(cost_of 'SVFilterBase::processChain(Pair)?\([^{]*$') + $(cost_of 'TQR::Biquad::process(Block|Chain|ChainPair)\(') ))
    circuit=$(cost_of 'TQRK77RCompressor::solveGains<')

    awk -v t="$2" -v f="$filters" -v c="$circuit" -v calls="$3" -v factor="$1" 'BEGIN {
        n = calls * 512 * 2
        printf "factor %2d: processSamples %8.1f instructions per host sample per channel (%.1f per model sample)\n", factor, t / n, t / n / factor
        printf "           filters %7.1f, gain solve and capacitors %7.1f, rows, mix and meters %7.1f\n", f / n, c / n, (t - f - c) / n
    }'
}

count_instructions CompressorBench BM_DrumsCrushCounted TQRK77RCompressor::processSamples "$@"
