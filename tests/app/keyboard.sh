#!/usr/bin/env bash
# The Qt window driven by the keyboard alone, on a real X server (run under xvfb-run), as a person
# who never touches the mouse: every box must give the keyboard back to the window, the focus
# where it was, or the keys after it go nowhere and the next box never comes. Converts in the
# upper panel and answers "Done", tabs twice to the lower panel and converts there, then meets
# the error box of a missing input, twice. The same walk as the Windows build's end-to-end test.
# Usage: keyboard.sh PROGRAM DATA
set -euo pipefail
program=$1
data=$2

. "$(dirname "$0")/../support/x11-windows.sh"

# Types text into whatever has the keyboard, then presses keys.
type_then() {
  local text=$1
  shift
  xdotool type --delay 10 "$text"
  [ $# = 0 ] || xdotool key "$@"
}

work=$(mktemp -d)
pid=
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$data/sample.hex" "$work/fw.hex"
cp "$data/sample.srec" "$work/fw.srec"

QT_QPA_PLATFORM=xcb "$program" &
pid=$!
main=$(wait_for_window Ombrelune) || fail "no window titled Ombrelune"
sleep 0.5
# The window has the focus as it starts; the upper input box has the keyboard.
xdotool windowfocus --sync "$main"

type_then "$work/fw.hex" Tab
type_then "$work/fw.s19" Tab Return
wait_for_window ombrelune "$main" >/dev/null || fail "no notice after Convert"
xdotool key Return
wait_for_no_window ombrelune "$main" || fail "the notice did not close with Enter"
cmp "$work/fw.s19" "$data/sample.hex.s19" || fail "the upper panel's output is not the expected one"

xdotool key Tab Tab
type_then "$work/fw.srec" Tab
type_then "$work/fw.hex2" Tab Return
wait_for_window ombrelune "$main" >/dev/null ||
  fail "no notice after Convert in the lower panel: the keyboard did not come back after the notice"
xdotool key Return
wait_for_no_window ombrelune "$main" || fail "the lower panel's notice did not close with Enter"
cmp "$work/fw.hex2" "$data/sample.srec.hex" || fail "the lower panel's output is not the expected one"

xdotool key shift+Tab shift+Tab
type_then "$work/missing.s19" Tab
type_then "$work/out.hex" Tab Return
wait_for_window ombrelune "$main" >/dev/null || fail "no error box for a missing input"
xdotool key Return
wait_for_no_window ombrelune "$main" || fail "the error box did not close with Enter"
xdotool key Return
wait_for_window ombrelune "$main" >/dev/null ||
  fail "Enter on Convert after the error box did nothing: the keyboard did not come back"
xdotool key Return
wait_for_no_window ombrelune "$main" || fail "the second error box did not close with Enter"
[ ! -e "$work/out.hex" ] || fail "a missing input still wrote an output"
echo "two conversions and two error boxes in a row, by the keyboard alone"
