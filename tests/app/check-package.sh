#!/usr/bin/env bash
# Installs the built program into a scratch folder and builds its Debian package, then checks that
# both hold the program, a valid menu entry and the icon where desktops look for them, and that the
# installed programs hold no test machinery.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

files=(bin/ombrelune share/applications/ombrelune.desktop
       share/icons/hicolor/scalable/apps/ombrelune.svg)

cmake --install "$build" --prefix "$work/root" >/dev/null
for file in "${files[@]}"; do
  [ -f "$work/root/$file" ] || { echo "cmake --install did not install $file"; exit 1; }
done
[ -x "$work/root/bin/ombrelune" ] || { echo "the installed program is not executable"; exit 1; }
desktop-file-validate "$work/root/share/applications/ombrelune.desktop"
# The programs users run hold none of the tests' fault injection.
for program in "$work"/root/bin/*; do
  symbols=$(nm -C "$program" 2>&1 || true)
  if grep -q 'FaultInjection::' <<<"$symbols"; then
    echo "the installed $(basename "$program") holds the tests' fault injection"
    exit 1
  fi
done

(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
package=$(ls "$work"/package/ombrelune_*.deb)
contents=$(dpkg-deb --contents "$package")
for file in "${files[@]}"; do
  grep -q " \./usr/$file\$" <<<"$contents" || { echo "the package lacks /usr/$file"; exit 1; }
done
dpkg-deb --field "$package" Depends | grep -q libqt6widgets6 ||
  { echo "the package does not depend on Qt Widgets"; exit 1; }
echo "install and package checks passed: $(basename "$package")"
