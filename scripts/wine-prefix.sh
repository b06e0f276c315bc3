#!/usr/bin/env bash
# Makes a Wine prefix for running the Windows build on a machine without Windows:
#   scripts/wine-prefix.sh PREFIX [null|x11]
# null (the default) selects Wine's null display driver, which runs windows, message boxes and
# dialogs with no X server at all; x11 draws them on the X server of DISPLAY. Either way Wine draws
# its own window frames (no window manager needed, and no wait at every window close), finds its
# own fonts ("MS Sans Serif" among them), and never offers to install Mono or Gecko.
set -euo pipefail
prefix=$1
driver=${2:-null}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$prefix"
mkdir -p "$prefix"
"$wine" wineboot --init >/dev/null 2>&1
"$wineserver" -w
# Debian's Wine leaves its fonts outside the prefix, where it does not look for them.
cp /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/"
registry=$(mktemp --suffix=.reg)
trap 'rm -f "$registry"' EXIT
graphics=$([ "$driver" = null ] && echo null || echo x11)
cat >"$registry" <<REG
REGEDIT4

[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]
"Graphics"="$graphics"

[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]
"Managed"="N"
"Decorated"="Y"
REG
"$wine" regedit "$registry" >/dev/null 2>&1
"$wineserver" -w
