#!/usr/bin/env bash
# The Windows program as a person uses it, on an X server under Wine, with the keyboard alone after
# one click: types both paths of the upper panel, tabs to Convert and presses Enter, answers
# "Done", and compares the output with what the Linux build writes; converts again through the
# question, then tabs to the lower panel and converts there; meets the error box of a missing
# input, twice; browses into another folder and converts with relative paths, which still mean the
# folder the program was started in; and closes the window with Alt+F4. Takes a screenshot of the
# window as it first appears. Then starts it again with the system at 144 pixels per inch (a
# scaling of 150 %), where the window lays itself out half as large again, and takes a screenshot
# of that too.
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
cp "$data/sample.srec" "$work/fw.srec"

(cd "$work" && exec "$wine" "$program") &
pid=$!
main=$(wait_for_window Ombrelune) || fail "no window titled Ombrelune"
sleep 0.5
import -window "$main" "$screenshot"

# From the first click on, the keyboard only, as a person who never touches the mouse: every box
# must give the keyboard back to the window, the focus where it was, or the keys after it go
# nowhere and the next box never comes.
# Upper panel: type both paths, Tab to Convert, Enter; Enter on "Done".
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

# Convert still has the focus: Enter again meets the question, Enter answers Yes, Enter closes
# "Done".
xdotool key Return
question=$(wait_for_window ombrelune "$main") ||
  fail "Enter on Convert after the notice did nothing: the window did not get the keyboard back"
xdotool key Return
notice=$(wait_for_window ombrelune "$main" "$question") || fail "no notice after Yes to the question"
xdotool key Return
wait_for_no_window ombrelune "$main" || fail "the second notice did not close with Enter"
echo "replaced fw.s19 after the question, by the keyboard"

# Lower panel: Tab Tab from the upper Convert to the input box, both paths, Tab to Convert, Enter;
# Enter on "Done".
xdotool key Tab Tab
xdotool type --delay 10 "$(windows_path "$work/fw.srec")"
xdotool key Tab
xdotool type --delay 10 "$(windows_path "$work/fw.hex2")"
xdotool key Tab Return
notice=$(wait_for_window ombrelune "$main") ||
  fail "no notice after Convert in the lower panel: the keyboard did not come back after a box"
xdotool key Return
wait_for_no_window ombrelune "$main" || fail "the lower panel's notice did not close with Enter"
cmp "$work/fw.hex2" "$data/sample.srec.hex" ||
  fail "the lower panel's output differs from the Linux build's"
echo "converted fw.srec in the lower panel: $(stat -c %s "$work/fw.hex2") bytes, as the Linux build"

# A missing input: Shift+Tab twice back to the input box, whose text Tab selects, a new name; the
# error box, and nothing written.
xdotool key shift+Tab shift+Tab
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

# The keyboard is back after the error box too: Enter on Convert shows it again.
xdotool key Return
error=$(wait_for_window Ombrelune "$main") ||
  fail "Enter on Convert after the error box did nothing: the window did not get the keyboard back"
xdotool key Return
wait_for_no_window ombrelune "$main" || fail "the second error box did not close with Enter"
echo "three conversions and two error boxes in a row, by the keyboard alone"

# A relative path means the same after a browse: the open dialog, starting in the folder of the
# upper input box's path, picks a file in another folder, and a relative name typed in the lower
# panel is still read from the folder the program was started in.
mkdir "$work/elsewhere"
cp "$data/sample.hex" "$work/elsewhere/picked.hex"
click_in_client "$main" 432 60
dialog=$(wait_for_window Open) || fail "no open dialog from the upper panel's ..."
sleep 0.5
# Into the other folder first, as a person browses, then the file there.
xdotool type --delay 10 "$(windows_path "$work/elsewhere")"
xdotool key Return
sleep 0.5
xdotool type --delay 10 "picked.hex"
xdotool key Return
wait_for_no_window Open || fail "the open dialog did not close on Enter"
# A click in the lower input box, then Shift+Tab and Tab, which selects its old text.
click_in_client "$main" 112 275
xdotool key shift+Tab Tab
xdotool type --delay 10 "fw.srec"
xdotool key Tab
xdotool type --delay 10 "relative.hex"
xdotool key Tab Return
notice=$(wait_for_window ombrelune "$main") ||
  fail "no notice for a relative path after a browse (an error box would be titled Ombrelune)"
xdotool key Return
wait_for_no_window ombrelune "$main" || fail "the notice did not close with Enter"
[ -f "$work/relative.hex" ] || fail "relative.hex was not written in the start folder"
cmp "$work/relative.hex" "$data/sample.srec.hex" || fail "relative.hex is not the expected output"
echo "after a browse into another folder (dialog $dialog), relative paths still mean the start folder"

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
