# Shared by the tests that run the Windows programs on an X server (under xvfb-run) as a person
# would: Wine's settings, waiting for windows, and typing into them. Sourced, not run.
. "$(dirname "${BASH_SOURCE[0]}")/../support/x11-windows.sh"
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
# Wine's menu builder stays off (as in the prefix): nothing is written into the user's home folder.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" LC_ALL=C.UTF-8
: "${WINEPREFIX:?the Wine prefix to run in}"
: "${DISPLAY:?an X server (run under xvfb-run)}"

# Wine's desktop takes its display driver (the prefix lists x11, then null) when its first program
# starts: the programs of the tests without a display must be gone first.
"$wineserver" -w

# The Windows name of a Linux path: Wine shows the root folder as drive Z:.
windows_path() {
  local path=$1
  echo "Z:${path//\//\\}"
}

# Waits up to 30 s for a process to end; answers its exit status, 124 if it did not end.
wait_for_exit() {
  local pid=$1
  for _ in $(seq 300); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      return $?
    fi
    sleep 0.1
  done
  return 124
}

# Clicks at a point of a window's client area. Wine draws its own frame: a border of equal width
# on three sides and the caption bar above.
click_in_client() {
  local window=$1 x=$2 y=$3
  eval "$(xdotool getwindowgeometry --shell "$window")"
  local border=$(( (WIDTH - client_width) / 2 ))
  local top=$(( HEIGHT - client_height - border ))
  xdotool mousemove --window "$window" $((border + x)) $((top + y)) click 1
}

# Ends the program under test if it still runs, and Wine's desktop with it, before the X server
# goes: the tests that follow may run without one.
pid=""
finish() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  "$wineserver" -k 2>/dev/null || true
}
