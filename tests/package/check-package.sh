#!/usr/bin/env bash
# Installs the built programs into a scratch folder and builds their Debian package into
# PACKAGE_DIR; checks that both hold every file where desktops, man and Debian look for it, that
# the menu entry is valid, that the installed programs hold no test machinery, and that lintian
# finds no error and no warning in the package.
#
#   check-package.sh BUILD_DIR PACKAGE_DIR
set -euo pipefail
build=$1
packageDir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

files=(bin/ombrelune bin/ombrelune-cli
       share/applications/ombrelune.desktop
       share/icons/hicolor/scalable/apps/ombrelune.svg
       share/man/man1/ombrelune.1.gz share/man/man1/ombrelune-cli.1.gz
       share/doc/ombrelune/copyright share/doc/ombrelune/changelog.gz)

cmake --install "$build" --prefix "$work/root" >/dev/null
for file in "${files[@]}"; do
  [ -f "$work/root/$file" ] || { echo "cmake --install did not install $file"; exit 1; }
done
for program in ombrelune ombrelune-cli; do
  [ -x "$work/root/bin/$program" ] || { echo "the installed $program is not executable"; exit 1; }
done
desktop-file-validate "$work/root/share/applications/ombrelune.desktop"
# The programs users run hold none of the tests' fault injection (the installed programs keep their
# symbols; only the package's are stripped).
for program in ombrelune ombrelune-cli; do
  symbols=$(nm -C "$work/root/bin/$program" 2>&1 || true)
  if grep -q 'FaultInjection::' <<<"$symbols"; then
    echo "the installed $program holds the tests' fault injection"
    exit 1
  fi
done

rm -rf "$packageDir"
(cd "$build" && cpack -G DEB -B "$packageDir" >/dev/null)
package=$(ls "$packageDir"/ombrelune_*.deb)
contents=$(dpkg-deb --contents "$package")
for file in "${files[@]}"; do
  grep -q " \./usr/$file\$" <<<"$contents" || { echo "the package lacks /usr/$file"; exit 1; }
done
dpkg-deb --field "$package" Depends | grep -q libqt6widgets6 ||
  { echo "the package does not depend on Qt Widgets"; exit 1; }

# Every tag, information included, is shown; only errors and warnings fail.
lintian --display-info --fail-on error,warning "$package" ||
  { echo "lintian finds errors or warnings in $(basename "$package")"; exit 1; }
echo "install and package checks passed, lintian clean: $(basename "$package")"
