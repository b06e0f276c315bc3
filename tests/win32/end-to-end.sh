#!/usr/bin/env bash
# The Windows program as a person uses it, on an X server under Wine: types both paths of the upper
# panel, tabs to Convert and presses Enter, answers "Done", and compares the output with what the
# Linux build writes; then meets the error box of a missing input in the lower panel, and closes
# the window with Alt+F4. Takes a screenshot of the window as it first appears. Then starts it
# again with the system at 144 pixels per inch (a scaling of 150 %), where the window lays itself
# out half as large again, and takes a screenshot of that too.
# Usage (under xvfb-run): end-to-end.sh PROGRAM DATA SCREENSHOT SCREENSHOT_AT_150 [HOST_CLI]
set -euo pipefail
program=$1
data=$2
screenshot=$3
screenshot_150=$4
host_cli=${5:-}
. "$(dirname "$0")/wine-x11.sh"
client_width=455
client_height=392

work=$(mktemp -d)
desktop='HKCU\Control Panel\Desktop'
# The prefix goes back to 96 pixels per inch for the tests after this one.
restore_dpi() {
  "$wine" reg delete "$desktop" /v LogPixels /f >/dev/null 2>&1 || true
  "$wineserver" -k 2>/dev/null || true
}
trap 'finish; restore_dpi; rm -rf "$work"' EXIT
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
width_at_96=$(identify -format %w "$screenshot")

# At 150 %: the client area is 683 wide instead of 455, so the frame is 228 pixels wider.
"$wine" reg add "$desktop" /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w
(cd "$work" && exec "$wine" "$program") &
pid=$!
scaled=$(wait_for_window Ombrelune) || fail "no window at 150 %"
sleep 0.5
import -window "$scaled" "$screenshot_150"
eval "$(xdotool getwindowgeometry --shell "$scaled")"
[ $((WIDTH - width_at_96)) = 228 ] ||
  fail "at 150 % the window is $WIDTH wide, not $((width_at_96 + 228))"
xdotool windowfocus "$scaled" key alt+F4
status=0
wait_for_exit "$pid" || status=$?
[ "$status" = 0 ] || fail "the program did not end cleanly at 150 % (status $status)"
echo "at 150 %: the window is $WIDTH x $HEIGHT pixels, its client area 683 wide"
echo "window end-to-end test passed"
