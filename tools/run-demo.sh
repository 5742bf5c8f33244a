#!/usr/bin/env bash
# Sets up the machine, builds the optimised demonstration of the compressor model's gain curves
# and runs it: the diode-bridge curve and the five ratio curves go to out/curves.csv, a short
# summary to the terminal.
# Usage: tools/run-demo.sh
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

"$root/tools/setup.sh"

export CCACHE_SLOPPINESS=time_macros
jobs="${JOBS:-$(nproc)}"

echo "=== demo: configure and build"
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release > "$root/build-demo.log" 2>&1 \
    || { cat "$root/build-demo.log"; exit 1; }
cmake --build "$root/build/release" -j "$jobs" --target orvane_curves >> "$root/build-demo.log" 2>&1 \
    || { tail -n 80 "$root/build-demo.log"; exit 1; }

echo "=== demo: gain curves"
mkdir -p "$root/out"
"$root/build/release/tools/orvane_curves" "$root/out/curves.csv"

echo
echo "Curves written to $root/out/curves.csv (columns curve,input,output)."
