#!/bin/sh
# Makes the three Windows packages from the built programs:
#   package.sh VERSION URL SOURCE PROGRAM CLI ICON FOLDER
# In FOLDER: package/, the files as they are installed (the programs signed when a certificate is
# given, see sign.sh); ombrelune-VERSION-win64.zip, to unpack anywhere; the NSIS installer
# ombrelune-VERSION-win64-setup.exe, for one user or all, its uninstaller signed too; and the
# Windows Installer package ombrelune-VERSION.msi, for every user of a machine.
set -eu
version=$1 url=$2 source=$3 program=$4 cli=$5 icon=$6 folder=$7
here=$(cd "$(dirname "$0")" && pwd)
stem="$folder/ombrelune-$version-win64"
package="$folder/package"

rm -rf "$package"
mkdir -p "$package"
cp "$program" "$package/ombrelune.exe"
cp "$cli" "$package/ombrelune-cli.exe"
cp "$source/README.md" "$package/README.txt"
cp "$source/LICENSE" "$package/LICENSE.txt"
cp "$icon" "$package/ombrelune.ico"
sh "$here/sign.sh" "$package/ombrelune.exe" "$package/ombrelune-cli.exe"

rm -f "$stem.zip"
(cd "$package" && zip -q -X "$stem.zip" ombrelune.exe ombrelune-cli.exe)
zip -q -j -X "$stem.zip" "$source/README.md" "$source/LICENSE"

# makensis runs the signing command on the uninstaller it writes, then on the installer.
set -- -V2 -WX -DVERSION="$version" -DPROGRAM="$package/ombrelune.exe" \
  -DCLI="$package/ombrelune-cli.exe" -DSOURCE="$source" -DICON="$package/ombrelune.ico" \
  -DURL="$url" -DOUTFILE="$stem-setup.exe"
if [ -n "${OMBRELUNE_SIGN_CERT:-}" ]; then
  set -- "$@" -DSIGN="sh \"$here/sign.sh\""
fi
makensis "$@" "$here/ombrelune.nsi"

sh "$here/msi.sh" "$version" "$url" "$package" "$folder/ombrelune-$version.msi"
sh "$here/sign.sh" "$folder/ombrelune-$version.msi"
