#!/usr/bin/env bash
# Takes docs/window.png: the program's window, with its frame, as a window manager shows it on a
# private X server. Needs a built program (./run.sh or ./test.sh builds it).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh xvfb openbox xdotool imagemagick

program=build/app/ombrelune
[ -x "$program" ] || { echo "screenshot.sh: build the program first (./test.sh)" >&2; exit 1; }

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
pids=()
trap 'kill "${pids[@]}" "$server" 2>/dev/null || true' EXIT
export DISPLAY=$display QT_QPA_PLATFORM=xcb
sleep 1
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
"$program" >/dev/null 2>&1 &
pids+=($!)
window=$(xdotool search --sync --onlyvisible --name '^Ombrelune$' | head -1)
sleep 1
mkdir -p docs
import -window "$window" -frame docs/window.png
echo "wrote docs/window.png"
