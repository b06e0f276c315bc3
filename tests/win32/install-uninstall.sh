#!/usr/bin/env bash
# The installer, silently, into the Wine prefix: both programs, the README and the licence land in
# Program Files with an uninstaller, a Start-menu shortcut and an entry among the installed
# programs; the installed window starts and closes; the silent uninstaller removes it all again.
# Usage (under xvfb-run): install-uninstall.sh INSTALLER
set -euo pipefail
installer=$1
. "$(dirname "$0")/wine-x11.sh"

drive_c=$WINEPREFIX/drive_c
folder="$drive_c/Program Files/Ombrelune"
shortcut="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Ombrelune.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ombrelune'
files=(ombrelune.exe ombrelune-cli.exe README.md LICENSE uninstall.exe)
trap finish EXIT

"$wine" "$installer" /S || fail "the silent install failed"
for file in "${files[@]}"; do
  [ -f "$folder/$file" ] || fail "the installer did not install $file"
done
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
"$wine" reg query "$key" /v UninstallString >/dev/null 2>&1 || fail "no entry among installed programs"
echo "installed: ${files[*]}, the shortcut and the uninstall entry"

"$wine" "C:\\Program Files\\Ombrelune\\ombrelune.exe" &
pid=$!
window=$(wait_for_window Ombrelune) || fail "the installed program shows no window"
xdotool windowfocus "$window" key alt+F4
status=0
wait_for_exit "$pid" || status=$?
[ "$status" = 0 ] || fail "the installed program did not end cleanly (status $status)"
echo "the installed program opened its window and closed"

"$wine" "C:\\Program Files\\Ombrelune\\uninstall.exe" /S || fail "the silent uninstall failed"
# The uninstaller runs a copy of itself from the temporary folder and returns at once.
for _ in $(seq 300); do
  [ -e "$folder" ] || [ -e "$shortcut" ] || break
  sleep 0.1
done
[ ! -e "$folder" ] || fail "the uninstaller left $(ls "$folder")"
[ ! -e "$shortcut" ] || fail "the uninstaller left the shortcut"
! "$wine" reg query "$key" >/dev/null 2>&1 || fail "the uninstaller left its entry"
echo "install and uninstall test passed"
