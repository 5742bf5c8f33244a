#!/usr/bin/env bash
# The product's main job, runnable: sets up the machine, builds the VST3 and VST2 plug-ins, the
# offline renderer and the gain-curve demonstration, renders a demonstration signal through the
# channel with a factory program, prints the render's summary, and says where the plug-ins are and
# how to install them.
# Usage: tools/run-demo.sh [renderer options]   (default: --program "Drums Crush" --oversampling 2)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$root"
jobs="${JOBS:-$(nproc)}"

"$root/tools/setup.sh"

build="$root/build/release"

echo "=== building the plug-ins, the renderer and the curve demonstration (log: build-release.log)"
build_stage release -DCMAKE_BUILD_TYPE=Release -- --target OrvaneK77R_VST3 OrvaneK77R_VST orvane_render orvane_curves

out="$root/out"
mkdir -p "$out"

if [ $# -eq 0 ]; then
    set -- --program "Drums Crush" --oversampling 2
fi

echo "=== rendering the demonstration signal"
"$build/tools/orvane-render" --output "$out/demo-k77r.wav" "$@"

artefacts="$build/processor/OrvaneK77R_artefacts/Release"
cat <<INFO

=== plug-ins
  VST3: $artefacts/VST3/Orvane K77R.vst3
  VST2: $artefacts/VST/Orvane K77R.so

To use them in a host, copy them into your user plug-in folders and rescan in the host:
  mkdir -p ~/.vst3 ~/.vst
  cp -r "$artefacts/VST3/Orvane K77R.vst3" ~/.vst3/
  cp "$artefacts/VST/Orvane K77R.so" "$artefacts/VST/Orvane K77R THIRD-PARTY-NOTICES.txt" ~/.vst/

The licence of the DejaVu fonts compiled into the plug-in window comes with both: in the VST3
bundle (Contents/Resources/THIRD-PARTY-NOTICES.txt) and beside the VST2 plug-in.

Render your own files with:
  $build/tools/orvane-render input.wav --program "Vocals Smooth" --set Threshold=-10dBu --output out.wav
  $build/tools/orvane-render --list        (programs, parameters and the values --set takes)

Write the diode-bridge curve and the five compression-ratio curves as CSV with:
  $build/tools/orvane_curves out/curves.csv
INFO
