#!/usr/bin/env bash
# Runs a command against a virtual X server of its own (Xvfb on the first free display) with a
# small window manager, as a desktop host would show a plug-in window; both end with the command.
# The framework's X11 code needs a window manager's atoms, hence twm.
# Usage: tools/with-xvfb.sh command [arguments...]   (the command's exit status is returned)
set -euo pipefail

work="$(mktemp -d)"
xvfb_pid=""
wm_pid=""

cleanup () {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3> "$work/display" \
    > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!

for _ in $(seq 1 200); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
    sleep 0.05
done
[ -s "$work/display" ] || { echo "with-xvfb: Xvfb did not start" >&2; exit 1; }

export DISPLAY=":$(tr -d '[:space:]' < "$work/display")"
# Xvfb has only its built-in "fixed" font: twm exits at start when its default fonts are missing
# (and the server then resets, dropping the window manager's atoms the framework relies on).
# Windows are placed where their programs ask, never interactively (which holds the server).
cat > "$work/twmrc" <<'TWMRC'
TitleFont "fixed"
ResizeFont "fixed"
MenuFont "fixed"
IconFont "fixed"
IconManagerFont "fixed"
RandomPlacement
UsePPosition "on"
Color
{
    BorderColor "gray"
}
TWMRC
twm -f "$work/twmrc" > "$work/twm.log" 2>&1 &
wm_pid=$!
sleep 0.3
kill -0 "$wm_pid" 2>/dev/null || { echo "with-xvfb: twm did not start" >&2; tail -5 "$work/twm.log" >&2; exit 1; }

set +e
"$@"
status=$?
set -e
exit "$status"
