#!/usr/bin/env bash
# A long conversion in the Qt window, on a real X server (run under xvfb-run), as a person meets
# it: 256 MiB of data, made here, typed in with the keyboard; the output box is proposed as the
# input box is left; the old output is to be replaced. While the conversion runs, a progress window
# comes up and its caption counts on, so the program's thread answers the X server; Escape cancels;
# one box says so; the old output is as it was, byte for byte, and nothing is left beside it.
# Usage: long-conversion.sh PROGRAM
set -euo pipefail
program=$1
here=$(dirname "$0")

. "$here/../support/x11-windows.sh"

work=$(mktemp -d)
pid=
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
python3 "$here/../support/make-large-hex.py" 256 "$work/fw.hex"
printf 'keep me\r\n' >"$work/fw.s19"

QT_QPA_PLATFORM=xcb "$program" &
pid=$!
main=$(wait_for_window Ombrelune) || fail "no window titled Ombrelune"
sleep 0.5
xdotool windowfocus --sync "$main"

# The output box, left empty, is filled as the input box loses the focus: Tab on to Convert.
xdotool type --delay 10 "$work/fw.hex"
xdotool key Tab Tab Return
wait_for_window ombrelune "$main" >/dev/null || fail "no question about the existing fw.s19"
xdotool key Return

# The progress window's caption says how far the conversion has come; it must change while the
# conversion runs, which it can only do if the window's thread is not busy converting.
progress=$(wait_for_window 'Ombrelune - [0-9]+%') || fail "no progress window"
first=$(xdotool getwindowname "$progress")
for _ in $(seq 50); do
  sleep 0.02
  later=$(xdotool getwindowname "$progress" 2>/dev/null) || fail "the conversion ended before Cancel"
  [ "$later" = "$first" ] || break
done
[ "$later" != "$first" ] || fail "the progress window's caption stayed at \"$first\" for a second"
echo "progress shown: \"$first\", then \"$later\""

xdotool key Escape
box=$(wait_for_window Ombrelune "$main") || fail "no box after Cancel"
xdotool key Return
wait_for_no_window ombrelune "$main" || fail "the box did not close with Enter"
[ "$(cat "$work/fw.s19")" = $'keep me\r' ] || fail "the old output was changed"
[ "$(ls "$work")" = $'fw.hex\nfw.s19' ] || fail "left in the folder: $(ls "$work")"
echo "cancelled (box $box): the old output is as it was and nothing is left beside it"
