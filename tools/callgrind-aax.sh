#!/usr/bin/env bash
# Counts the instructions of the AAX block call (the adapter's algorithm callback around the
# processor) with valgrind's callgrind while bench/AAXAdapterBench runs "Drums Crush" on the
# processor benchmark's signal through the fake AAX host, and prints them per sample per channel
# beside those of the processor's own processBlock inside the same calls, with the share the
# adapter adds.
# Usage: tools/callgrind-aax.sh [factor ...]   (default: 1 16); uses build/release.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/callgrind-common.sh"

report () {
    report_share "the adapter" "$@"
}

count_instructions AAXAdapterBench blockCallCounted AAXClasses::algorithmProcessCallback "$@"
