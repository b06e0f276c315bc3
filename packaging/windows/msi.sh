#!/bin/sh
# Builds the Windows Installer package from the files in a folder:
#   msi.sh VERSION URL FOLDER OUTPUT
# FOLDER holds ombrelune.exe, ombrelune-cli.exe, README.txt, LICENSE.txt and ombrelune.ico, as the
# package installs them. wixl builds the package from ombrelune.wxs beside this script; msibuild
# then adds what wixl cannot describe: the PATH entry (an Environment row that appends the folder to
# the machine's PATH, and takes exactly that part away again on removal), the condition that
# leaves the Path feature out under NOPATH=1, and the two actions that write and remove it.
set -eu
version=$1 url=$2 folder=$3 output=$4
here=$(cd "$(dirname "$0")" && pwd)
case "$output" in /*) ;; *) output="$PWD/$output" ;; esac

# wixl finds the files named in the descriptor relative to the folder it runs in.
(cd "$folder" && wixl -a x64 -D Version="$version" -D Url="$url" -o "$output" "$here/ombrelune.wxs")
msibuild "$output" \
  -q "CREATE TABLE \`Environment\` (\`Environment\` CHAR(72) NOT NULL, \`Name\` CHAR(255) NOT NULL LOCALIZABLE, \`Value\` CHAR(255) LOCALIZABLE, \`Component_\` CHAR(72) NOT NULL PRIMARY KEY \`Environment\`)" \
  -q "INSERT INTO \`Environment\` (\`Environment\`, \`Name\`, \`Value\`, \`Component_\`) VALUES ('PathEntry', '=-*Path', '[~];[INSTALLDIR]', 'PathEntry')" \
  -q "CREATE TABLE \`Condition\` (\`Feature_\` CHAR(38) NOT NULL, \`Level\` SHORT NOT NULL, \`Condition\` CHAR(255) PRIMARY KEY \`Feature_\`, \`Level\`)" \
  -q "INSERT INTO \`Condition\` (\`Feature_\`, \`Level\`, \`Condition\`) VALUES ('Path', 0, 'NOPATH')" \
  -q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('RemoveEnvironmentStrings', 3300)" \
  -q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('WriteEnvironmentStrings', 5200)"
