#!/usr/bin/env bash
# Whether the Windows tests under Wine left the user's home folder alone: Wine's menu builder,
# unless it is off, writes menu entries, icons and file associations for what a program installs
# into the desktop's folders there, and they stay after the test.
#   home-untouched.sh mark STAMP    before the tests: notes the time in STAMP
#   home-untouched.sh check STAMP   after them: fails on anything written there since
set -euo pipefail
mode=$1
stamp=$2
folders=("$HOME/.local/share/applications" "$HOME/.local/share/desktop-directories"
         "$HOME/.local/share/icons" "$HOME/.local/share/mime" "$HOME/.config/menus")
case $mode in
  mark)
    touch "$stamp"
    ;;
  check)
    written=$(find "${folders[@]}" -newer "$stamp" 2>/dev/null || true)
    if [ -n "$written" ]; then
      echo "FAILED: written into the home folder during the Windows tests:" >&2
      echo "$written" >&2
      exit 1
    fi
    echo "the home folder's menus, icons and associations are as they were"
    ;;
  *)
    echo "usage: home-untouched.sh mark|check STAMP" >&2
    exit 2
    ;;
esac
