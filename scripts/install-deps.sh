#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages named as arguments that are not installed yet.
# apt-get update runs at most once, and only when something is missing. Quiet when all is there.
set -euo pipefail

missing=()
for package in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Missing packages (${missing[*]}) and no sudo to install them." >&2; exit 1; }
  sudo="sudo"
fi
echo "Installing the missing system packages with apt-get: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# A fresh machine often runs its own apt at start-up (unattended upgrades): wait for its lock.
wait_for_lock=(-o DPkg::Lock::Timeout=300)
$sudo apt-get "${wait_for_lock[@]}" update -qq </dev/null
$sudo apt-get "${wait_for_lock[@]}" install -y -qq --no-install-recommends "${missing[@]}" </dev/null >/dev/null
