#!/usr/bin/env bash
# The Windows packages as users and IT departments run them, silently, in the Wine prefix:
# - the NSIS installer for the current user: the files, the Start-menu folder, the uninstall entry
#   and "Open with" in the user's hive, the command line found on the user's PATH in a new shell,
#   nothing in the machine's hive; the window started as Explorer's "Open with" starts it, taking
#   an S-record file into the lower panel and converting it by the keyboard; then the uninstaller
#   (as the installed programs' list runs it) leaves the registry and PATH as they were, with an
#   entry added before the install and one added after it still in place;
# - the NSIS installer for all users, with the PATH entry in the machine's PATH, and for the current
#   user with /NoPath;
# - the MSI: a previous version installed, upgraded in place by this one, removed; then installed
#   with NOPATH=1 and removed.
# Wine's administrator rights cannot be taken away, so "without them" is shown by the machine's hive
# staying as it was. Wine's where.exe is a stub: cmd's own PATH search stands in for it.
# Usage (under xvfb-run): install-uninstall.sh INSTALLER MSI PACKAGE_FOLDER MSI_SCRIPT DATA
set -euo pipefail
installer=$1 msi=$2 package=$3 msi_script=$4 data=$5
. "$(dirname "$0")/wine-x11.sh"
# One Wine server for the whole test, so that each program starts in well under a second instead of
# starting Wine anew.
"$wineserver" -p

# The window's client area, for click_in_client.
client_width=455
client_height=392
drive_c=$WINEPREFIX/drive_c
work=$(mktemp -d)
trap 'finish; rm -rf "$work"' EXIT
user_folder='C:\users\'"$(id -un)"'\AppData\Local\Programs\Ombrelune'
machine_folder='C:\Program Files\Ombrelune'
user_menu="$drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Ombrelune"
machine_menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Ombrelune"
user_uninstall='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ombrelune'
machine_uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ombrelune'
user_environment='HKCU\Environment'
machine_environment='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'

unix_path() { "$wine" winepath -u "$1" 2>/dev/null; }

# A key with everything under it, as text; empty for a key that does not exist.
key_text() {
  local file="$work/export.reg"
  rm -f "$file"
  "$wine" reg export "$1" "$(windows_path "$file")" /y >/dev/null 2>&1 || true
  if [ -f "$file" ]; then iconv -f UTF-16LE -t UTF-8 "$file" | tr -d '\r'; fi
}

# The machine's software keys and environment, as Wine's server writes them to system.reg when it
# ends (without the times of last writing, which Wine renews for keys it rewrites unchanged).
machine_registry() {
  "$wineserver" -k
  sed -E 's/^(\[.*\]) [0-9]+$/\1/; /^#time=/d' "$WINEPREFIX/system.reg" |
    awk '/^\[/ { keep = /^\[Software\\\\/ || /Session Manager\\\\Environment\]$/ } keep'
  "$wineserver" -p
}

# One value of a key, or its default value without a name ("" when it has none); set_value writes
# one, as REG_EXPAND_SZ.
value_of() {
  if [ -n "$2" ]; then
    "$wine" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^    $2    REG_[A-Z_]*    //p"
  else
    "$wine" reg query "$1" /ve 2>/dev/null | tr -d '\r' | sed -n "s/^    (Default)    REG_[A-Z_]*    //p"
  fi
}
set_value() { "$wine" reg add "$1" /v "$2" /t REG_EXPAND_SZ /d "$3" /f >/dev/null; }

# Where a new shell finds ombrelune-cli.exe on its PATH, as `where` would say.
found_on_path() {
  "$wine" cmd /c 'for %i in (ombrelune-cli.exe) do @echo %~$PATH:i' 2>/dev/null | tr -d '\r'
}

# Runs a silent uninstall command line ("program" arguments); the uninstaller copies itself to the
# temporary folder and returns at once, so the wait is for the folder to go, and then for the
# uninstall entry, which goes last.
uninstall() {
  local command=$1 folder=$2 entry=$3
  local program=${command#\"}
  program=${program%%\"*}
  local arguments=${command:${#program}+2}
  # shellcheck disable=SC2086 # the arguments are words
  "$wine" "$program" $arguments || fail "the silent uninstall ($command) failed"
  for _ in $(seq 300); do
    [ -e "$folder" ] || break
    sleep 0.1
  done
  [ ! -e "$folder" ] || fail "the uninstaller left $(ls "$folder")"
  for _ in $(seq 30); do
    "$wine" reg query "$entry" >/dev/null 2>&1 || return 0
    sleep 0.2
  done
  fail "the uninstaller left its entry $entry"
}

expect_files() {
  local folder=$1 file
  for file in ombrelune.exe ombrelune-cli.exe README.txt LICENSE.txt "${@:2}"; do
    [ -f "$folder/$file" ] || fail "nothing installed at $folder/$file"
  done
}

# --- NSIS, for the current user -----------------------------------------------------------------
set_value "$user_environment" Path 'C:\before'
# Windows always has the user's class key; a new Wine prefix does not, until a program makes it.
"$wine" reg add 'HKCU\Software\Classes' /f >/dev/null
machine_before=$(machine_registry)
grep -q "^\"ProgramFilesDir\"=" <<<"$machine_before" || fail "no machine registry read from $WINEPREFIX/system.reg"
machine_path_before=$(value_of "$machine_environment" Path)
classes_before=$(key_text 'HKCU\Software\Classes')

"$wine" "$installer" /S /CurrentUser || fail "the silent install for the current user failed"
folder=$(unix_path "$user_folder")
expect_files "$folder" uninstall.exe
for link in Ombrelune "Ombrelune manual" "Uninstall Ombrelune"; do
  [ -f "$user_menu/$link.lnk" ] || fail "no \"$link\" in the user's Start-menu folder"
done
entry=$("$wine" reg query "$user_uninstall" 2>/dev/null | tr -d '\r')
for value in "DisplayName    REG_SZ    Ombrelune" "DisplayVersion    REG_SZ    1.0.0" \
  "Publisher    REG_SZ    The Ombrelune developers" "DisplayIcon    REG_SZ    $user_folder\\ombrelune.exe,0" \
  "EstimatedSize    REG_DWORD" "URLInfoAbout    REG_SZ    http" \
  "QuietUninstallString    REG_SZ    \"$user_folder\\uninstall.exe\" /CurrentUser /S"; do
  grep -qF "$value" <<<"$entry" || fail "the user's uninstall entry lacks $value: $entry"
done
classes=$(key_text 'HKCU\Software\Classes')
for line in '[HKEY_CURRENT_USER\Software\Classes\.hex\OpenWithProgids]' \
  '[HKEY_CURRENT_USER\Software\Classes\.s19\OpenWithProgids]'; do
  grep -qF "$line" <<<"$classes" || fail "no \"Open with\" registration: $line"
done
! grep -q '^@=' <<<"$(key_text 'HKCU\Software\Classes\.hex')" ||
  fail "the installer made itself the default program for .hex"
[ "$(value_of "$user_environment" Path)" = "C:\\before;$user_folder" ] ||
  fail "the user's PATH is $(value_of "$user_environment" Path)"
[ "$(found_on_path)" = "$user_folder\\ombrelune-cli.exe" ] ||
  fail "a new shell does not find ombrelune-cli.exe on PATH: $(found_on_path)"
[ "$(machine_registry)" = "$machine_before" ] || fail "the install for one user changed HKLM"
[ "$(value_of "$machine_environment" Path)" = "$machine_path_before" ] ||
  fail "the install for one user changed the machine's PATH"
echo "installed for the current user: files, Start-menu folder, uninstall entry, Open with, PATH"

# Explorer's "Open with": the registered command, with the file for %1. The S-record file goes to
# the lower panel, its output proposed beside it; Tab six times from the upper input box reaches
# the lower Convert.
command=$(value_of 'HKCU\Software\Classes\Ombrelune.SRecord\shell\open\command' '')
[ "$command" = "\"$user_folder\\ombrelune.exe\" \"%1\"" ] || fail "the open command is $command"
cp "$data/sample.srec" "$work/firmware.s19"
"$wine" "$user_folder\\ombrelune.exe" "$(windows_path "$work/firmware.s19")" &
pid=$!
main=$(wait_for_window Ombrelune) || fail "the window opened with a file shows no window"
click_in_client "$main" 112 60
xdotool key Tab Tab Tab Tab Tab Tab Return
wait_for_window ombrelune "$main" >/dev/null || fail "no notice: the file was not in the lower panel"
xdotool key Return
wait_for_no_window ombrelune "$main" || fail "the notice did not close with Enter"
cmp "$work/firmware.hex" "$data/sample.srec.hex" || fail "the lower panel's output differs"
xdotool windowfocus "$main" key alt+F4
status=0
wait_for_exit "$pid" || status=$?
[ "$status" = 0 ] || fail "the window did not end cleanly (status $status)"
pid=""
echo "the window opened with firmware.s19 converted it in the lower panel"

# Another program adds its folder after ours; the uninstall takes ours away and nothing else.
set_value "$user_environment" Path "C:\\before;$user_folder;C:\\after"
uninstall "$(value_of "$user_uninstall" QuietUninstallString)" "$folder" "$user_uninstall"
[ ! -e "$user_menu" ] || fail "the uninstaller left the Start-menu folder"
[ "$(value_of "$user_environment" Path)" = 'C:\before;C:\after' ] ||
  fail "the uninstaller left the user's PATH as $(value_of "$user_environment" Path)"
[ "$(key_text 'HKCU\Software\Classes')" = "$classes_before" ] || fail "the uninstaller left classes"
[ "$(machine_registry)" = "$machine_before" ] || fail "the uninstall for one user changed HKLM"
echo "uninstalled: no file, no key, PATH as before with the entries around ours"

# --- NSIS, for all users; and for the current user without PATH ----------------------------------
"$wine" reg delete "$user_environment" /v Path /f >/dev/null
"$wine" "$installer" /S /AllUsers || fail "the silent install for all users failed"
folder=$(unix_path "$machine_folder")
expect_files "$folder" uninstall.exe
[ -f "$machine_menu/Ombrelune.lnk" ] || fail "no Ombrelune in the machine's Start-menu folder"
[ "$(value_of "$machine_environment" Path)" = "$machine_path_before;$machine_folder" ] ||
  fail "the machine's PATH is $(value_of "$machine_environment" Path)"
uninstall "$(value_of "$machine_uninstall" QuietUninstallString)" "$folder" "$machine_uninstall"
[ "$(value_of "$machine_environment" Path)" = "$machine_path_before" ] ||
  fail "the uninstaller left the machine's PATH as $(value_of "$machine_environment" Path)"
[ "$(machine_registry)" = "$machine_before" ] || fail "the uninstaller left keys in HKLM"
[ ! -e "$machine_menu" ] || fail "the uninstaller left the machine's Start-menu folder"

"$wine" "$installer" /S /CurrentUser /NoPath || fail "the silent install with /NoPath failed"
folder=$(unix_path "$user_folder")
expect_files "$folder" uninstall.exe
[ "$(value_of "$user_environment" Path)" = "" ] || fail "/NoPath set the user's PATH"
uninstall "$(value_of "$user_uninstall" QuietUninstallString)" "$folder" "$user_uninstall"
! "$wine" reg query "$user_environment" /v Path >/dev/null 2>&1 ||
  fail "the uninstaller left a PATH value where there was none"
echo "installed and uninstalled for all users, and for the current user with /NoPath"

# --- MSI: install the previous version, upgrade, remove ------------------------------------------
# The machine's PATH as Windows Installer leaves it: Wine's msiexec leaves behind the separator of
# an entry it takes away, which Windows Installer takes with it.
machine_path() {
  value_of "$machine_environment" Path | sed 's/;;*/;/g; s/;$//'
}
# The product's entry among the installed programs, by its display name: its version, or nothing.
msi_version() {
  "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
    tr -d '\r' | awk '/^HKEY/ { name = 0; version = "" } /DisplayName +REG_SZ +Ombrelune$/ { name = 1 }
                      /DisplayVersion/ { version = $3 } name && version { print version; name = 0 }'
}
sh "$msi_script" 0.9.0 https://ombrelune.example.org/ "$package" "$work/previous.msi" ||
  fail "could not build the previous version's MSI"
"$wine" msiexec /i "$(windows_path "$work/previous.msi")" /qn || fail "msiexec /i of 0.9.0 failed"
[ "$(msi_version)" = 0.9.0 ] || fail "installed versions after 0.9.0: $(msi_version)"
"$wine" msiexec /i "$(windows_path "$msi")" /qn || fail "msiexec /i of the upgrade failed"
[ "$(msi_version)" = 1.0.0 ] || fail "installed versions after the upgrade: $(msi_version)"
folder=$(unix_path "$machine_folder")
expect_files "$folder"
# Wine's msiexec puts a per-machine package's shortcuts in the user's Start menu.
[ -f "$machine_menu/Ombrelune.lnk" ] || [ -f "$user_menu/Ombrelune.lnk" ] ||
  fail "no Start-menu entry from the MSI"
[ "$(machine_path)" = "$machine_path_before;$machine_folder\\" ] ||
  fail "the machine's PATH after the upgrade is $(value_of "$machine_environment" Path)"
grep -qF '[HKEY_LOCAL_MACHINE\Software\Classes\.s19\OpenWithProgids]' <<<"$(key_text 'HKLM\Software\Classes\.s19')" ||
  fail "no \"Open with\" for .s19 from the MSI"
"$wine" msiexec /x "$(windows_path "$msi")" /qn || fail "msiexec /x failed"
[ ! -e "$folder" ] || fail "msiexec /x left $(ls "$folder")"
[ ! -e "$machine_menu" ] && [ ! -e "$user_menu" ] || fail "msiexec /x left the Start-menu folder"
[ -z "$(msi_version)" ] || fail "msiexec /x left the entry of $(msi_version)"
[ "$(machine_path)" = "$machine_path_before" ] ||
  fail "msiexec /x left the machine's PATH as $(value_of "$machine_environment" Path)"
set_value "$machine_environment" Path "$machine_path_before"
[ -z "$(key_text 'HKLM\Software\Classes\.s19')" ] || fail "msiexec /x left the .s19 key"
echo "MSI: 0.9.0 installed, upgraded to 1.0.0, removed"

"$wine" msiexec /i "$(windows_path "$msi")" /qn NOPATH=1 || fail "msiexec /i NOPATH=1 failed"
expect_files "$folder"
[ "$(value_of "$machine_environment" Path)" = "$machine_path_before" ] || fail "NOPATH=1 set PATH"
"$wine" msiexec /x "$(windows_path "$msi")" /qn || fail "msiexec /x failed"
[ ! -e "$folder" ] || fail "msiexec /x left $(ls "$folder")"
echo "MSI with NOPATH=1: PATH untouched"
echo "install and uninstall test passed"
