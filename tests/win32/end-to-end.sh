#!/usr/bin/env bash
# The Windows program as a person uses it, on an X server under Wine: types both paths of the upper
# panel, tabs to Convert and presses Enter, answers "Done", and compares the output with what the
# Linux build writes; then meets the error box of a missing input in the lower panel, and closes
# the window with Alt+F4. Takes a screenshot of the window as it first appears.
# Usage (under xvfb-run): end-to-end.sh PROGRAM DATA SCREENSHOT [HOST_CLI]
set -euo pipefail
program=$1
data=$2
screenshot=$3
host_cli=${4:-}
. "$(dirname "$0")/wine-x11.sh"
client_width=455
client_height=392

work=$(mktemp -d)
trap 'finish; rm -rf "$work"' EXIT
cp "$data/sample.hex" "$work/fw.hex"

(cd "$work" && exec "$wine" "$program") &
pid=$!
main=$(wait_for_window Ombrelune) || fail "no window titled Ombrelune"
sleep 0.5
import -window "$main" "$screenshot"

# Upper panel: the input box by mouse, then the keyboard only.
click_in_client "$main" 112 60
xdotool type --delay 10 "$(windows_path "$work/fw.hex")"
xdotool key Tab
xdotool type --delay 10 "$(windows_path "$work/fw.s19")"
xdotool key Tab Return
notice=$(wait_for_window ombrelune "$main") || fail "no notice after Convert"
xdotool key Return
wait_for_no_window ombrelune "$main" || fail "the notice did not close with Enter"
cmp "$work/fw.s19" "$data/sample.hex.s19" || fail "the output differs from the Linux build's"
if [ -n "$host_cli" ]; then
  "$host_cli" hex2srec "$work/fw.hex" "$work/host.s19"
  cmp "$work/fw.s19" "$work/host.s19" || fail "the output differs from the Linux ombrelune-cli's"
fi
echo "converted fw.hex: $(stat -c %s "$work/fw.s19") bytes, byte for byte the Linux build's output"

# Lower panel: a missing input gets the error box, and nothing is written.
click_in_client "$main" 112 275
xdotool type --delay 10 "$(windows_path "$work/missing.s19")"
xdotool key Tab
xdotool type --delay 10 "$(windows_path "$work/out.hex")"
xdotool key Tab Return
error=$(wait_for_window Ombrelune "$main") || fail "no error box for a missing input"
eval "$(xdotool getwindowgeometry --shell "$error")"
[ "$WIDTH" -lt "$client_width" ] || fail "the error box is as wide as the window"
xdotool key Return
wait_for_no_window ombrelune "$main" || fail "the error box did not close with Enter"
[ ! -e "$work/out.hex" ] || fail "a missing input still wrote an output"
echo "missing input: error box shown (notice $notice, box $error), nothing written"

xdotool windowfocus "$main" key alt+F4
status=0
wait_for_exit "$pid" || status=$?
[ "$status" = 0 ] || fail "the program did not end cleanly after Alt+F4 (status $status)"
echo "window end-to-end test passed"
