#!/usr/bin/env bash
# Makes a Wine prefix for running the Windows build on a machine without Windows:
#   scripts/wine-prefix.sh PREFIX
# Programs draw their windows on the X server of DISPLAY when one is set; without it they run on
# Wine's null display driver, which runs windows, message boxes and dialogs with no X server at
# all. Wine draws its own window frames (no window manager needed, and no wait of about 2 s at
# every window close), finds its own fonts ("MS Sans Serif" among them), and never offers to
# install Mono or Gecko. Wine's menu builder is off, from the prefix's first start on: what runs in
# the prefix writes no menu entries, icons or file associations into the user's home folder.
set -euo pipefail
prefix=$1
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# A server still running for an earlier prefix of that name would serve the new one wrongly.
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w
rm -rf "$prefix"
mkdir -p "$prefix"
# wineboot's status says little (it can answer non-zero for a prefix it made whole); the prefix's
# Windows folder and registry say whether it was made.
"$wine" wineboot --init >/dev/null 2>&1 || true
"$wineserver" -w
if [ ! -d "$prefix/drive_c/windows/Fonts" ] || [ ! -f "$prefix/system.reg" ]; then
  echo "wine-prefix.sh: Wine could not make a prefix in $prefix" >&2
  exit 1
fi
# Debian's Wine leaves its fonts outside the prefix, where it does not look for them.
cp /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/"
registry=$(mktemp --suffix=.reg)
trap 'rm -f "$registry"' EXIT
cat >"$registry" <<REG
REGEDIT4

[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]
"Graphics"="x11,null"

[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]
"Managed"="N"

[HKEY_CURRENT_USER\\Software\\Wine\\DllOverrides]
"winemenubuilder.exe"=""
REG
"$wine" regedit "$registry" >/dev/null 2>&1
"$wineserver" -w
