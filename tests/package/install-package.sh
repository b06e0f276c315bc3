#!/usr/bin/env bash
# Installs the Debian package built by check-package.sh with apt-get, as a user would, checks the
# installed programs, manual page and menu entry from the installed files, then removes the
# package again and checks that every package of the machine is as it was before.
# Needs root and apt-get; exits with 77 (skipped) and the reason where it cannot run.
#
#   install-package.sh PACKAGE_DIR VERSION SAMPLE.hex EXPECTED.s19
set -euo pipefail
packageDir=$1
version=$2
sample=$3
expected=$4

skip() { echo "skipped: $*"; exit 77; }
fail() { echo "$*"; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
command -v apt-get >/dev/null || skip "no apt-get on this machine"
package=$(ls "$packageDir"/ombrelune_*.deb)

# One install at a time on this machine: other checkouts run this test too.
lock=/run/lock/ombrelune-package-test.lock
[ -d /run/lock ] || lock=/tmp/ombrelune-package-test.lock
exec 9>"$lock"
flock -w 600 9 || fail "another package test holds $lock"

installedPackages() { dpkg-query -W -f='${binary:Package} ${Version} ${db:Status-Abbrev}\n'; }
if dpkg-query -W -f='${db:Status-Abbrev}' ombrelune 2>/dev/null | grep -q '^ii'; then
  skip "ombrelune is already installed here, and this test would replace and then remove it"
fi

work=$(mktemp -d)
before=$work/before
installedPackages >"$before"
installed=no
cleanUp() {
  if [ "$installed" = yes ]; then
    apt-get purge -y -qq -o DPkg::Lock::Timeout=120 ombrelune </dev/null >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanUp EXIT

aptGet() { apt-get -y -qq -o DPkg::Lock::Timeout=120 "$@" </dev/null >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get $* failed"; }; }

# A minimal system may tell dpkg to leave out manual pages and documentation; this package's
# own are let in, since the test reads them.
installed=yes
aptGet install --no-install-recommends \
  -o DPkg::Options::=--path-include=/usr/share/man/man1/ombrelune* \
  -o DPkg::Options::=--path-include=/usr/share/doc/ombrelune/* \
  "$package"
[ "$(dpkg-query -W -f='${Version}' ombrelune)" = "$version" ] || fail "ombrelune $version is not installed"

# The command line, from where the package put it: its version and one real conversion.
[ "$(/usr/bin/ombrelune-cli --version)" = "ombrelune-cli $version" ] ||
  fail "/usr/bin/ombrelune-cli --version does not say ombrelune-cli $version"
/usr/bin/ombrelune-cli hex2srec "$sample" "$work/sample.s19" || fail "the installed ombrelune-cli fails"
cmp "$expected" "$work/sample.s19" || fail "the installed ombrelune-cli writes other bytes"

# Its manual page, looked up by name in the system's manual tree.
manual=$(MANPATH=/usr/share/man MANWIDTH=200 MANPAGER=cat man ombrelune-cli 2>&1) ||
  { echo "$manual"; fail "man ombrelune-cli fails"; }
grep -Eq "ombrelune-cli +- +convert firmware images" <<<"$(col -b <<<"$manual")" ||
  { echo "$manual"; fail "man ombrelune-cli does not show the program's page"; }
[ "$(MANPATH=/usr/share/man man -w ombrelune)" = /usr/share/man/man1/ombrelune.1.gz ] ||
  fail "man does not find the window's page"

# The menu entry: valid, its command on the system's path and owned by the package, its icon there.
entry=/usr/share/applications/ombrelune.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate refuses $entry"
command=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
program=$(PATH=/usr/sbin:/usr/bin:/sbin:/bin command -v "$command") ||
  fail "the menu entry's command $command is not on the system's path"
dpkg -S "$program" | grep -q '^ombrelune:' || fail "$program is not the package's"
[ -x "$program" ] || fail "$program is not executable"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the menu entry's icon $icon is missing"

aptGet purge ombrelune
installed=no
# Whatever the install pulled in for the package goes as well.
installedPackages >"$work/after"
mapfile -t pulledIn < <(comm -13 <(cut -d' ' -f1 "$before" | sort) <(cut -d' ' -f1 "$work/after" | sort))
if [ ${#pulledIn[@]} -gt 0 ]; then
  aptGet purge "${pulledIn[@]}"
  installedPackages >"$work/after"
fi
diff "$before" "$work/after" || fail "the machine's packages differ after the removal"
echo "installed $(basename "$package") with apt-get, checked it, removed it; the machine is as it was"
