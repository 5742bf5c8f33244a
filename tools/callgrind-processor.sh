#!/usr/bin/env bash
# Counts the instructions executed inside OrvaneK77RAudioProcessor::processBlock with valgrind's
# callgrind (stable from run to run, unlike wall-clock time on a shared machine) while the
# processor benchmark runs "Drums Crush" in 512-sample blocks at 48 kHz on two stereo signals in
# turn, a drum-like one of moderate level and a hot, dense one (pink noise with drum hits, RMS
# -12 dBFS, peaks above 0 dBFS), and prints them per sample per channel, with the share of the
# circuit models (compressor, transformer, oversampler) and the rest of the block chain
# (calibration, noise floor, meters, crossfade, copies).
# Usage: tools/callgrind-processor.sh [factor ...]   (default: 1 16); uses build/release.
# Runs the AVX2 build of the core's dispatched loops; SIMD=baseline runs the SSE2 build (needed on
# a host without AVX2).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/callgrind-common.sh"

report () {
    local compressor transformer resampling
    compressor=$(cost_of 'TQRK77RCompressor::processSamples\(')
    transformer=$(cost_of 'OrvaneK77RTransfo::processSamples\(')
    resampling=$(cost_of 'MultiRateFIRIPPResamplerChannel::(interpolate|decimate)\(')

    awk -v t="$2" -v c="$compressor" -v x="$transformer" -v r="$resampling" -v calls="$3" -v f="$1" 'BEGIN {
        n = calls * 512 * 2
        printf "factor %2d: processBlock %8.1f instructions per sample per channel\n", f, t / n
        printf "           compressor %7.1f, transformer %7.1f, oversampler %7.1f, rest of the chain %7.1f\n", c / n, x / n, r / n, (t - c - x - r) / n
    }'
}

echo "drum-like signal (RMS -16.6 dBFS, peaks -3.2 dBFS):"
count_instructions ProcessorBench processBlockCounted OrvaneK77RAudioProcessor::processBlock "$@"
echo "hot signal (RMS -12 dBFS, peaks +1.4 dBFS):"
count_instructions ProcessorBench processBlockHotCounted OrvaneK77RAudioProcessor::processBlock "$@"
