#!/bin/sh
# Writes CHANGELOG.md as a Debian changelog, compressed as Debian wants it (gzip -9n: no name, no
# time stamp, so the same input gives the same bytes).
#
#   changelog.sh CHANGELOG.md OUTPUT.gz PACKAGE VERSION "Name <address>"
#
# CHANGELOG.md holds one section per version, newest first:
#
#   ## 1.0.0 - 2026-12-14
#
#   - An item, which may go on
#     on indented lines.
#
# Text before the first section is the file's own introduction and is left out; backticks and
# bold marks are dropped and items are rewrapped to fit Debian's 80 columns. Anything else is
# refused with its line number, so that a changelog that would not convert fails the build. The
# newest section must be VERSION: a release whose changes are not written down fails as well.
set -eu
[ $# -eq 5 ] || { echo "usage: $0 CHANGELOG.md OUTPUT.gz PACKAGE VERSION MAINTAINER" >&2; exit 2; }
input=$1 output=$2 package=$3 version=$4 maintainer=$5

awk -v package="$package" -v version="$version" -v maintainer="$maintainer" '
function fail(message) {
    printf "%s:%d: %s\n", FILENAME, FNR, message > "/dev/stderr"
    failed = 1
    exit 1
}
function flush_item(    words, count, i, line) {
    if (item == "")
        return
    gsub(/`|\*\*/, "", item)
    count = split(item, words, " ")
    line = "  *"
    for (i = 1; i <= count; i++) {
        if (length(line) + 1 + length(words[i]) > 78 && line != "  *" && line != "   ") {
            print line
            line = "   "
        }
        line = line " " words[i]
    }
    print line
    item = ""
}
function close_section() {
    flush_item()
    if (sections > 0)
        printf "\n -- %s  %s\n", maintainer, date
}
/^## / {
    close_section()
    if (!match($0, /^## [0-9][0-9A-Za-z.+~-]* - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$/))
        fail("a section heading is \"## VERSION - YYYY-MM-DD\"")
    if (sections == 0 && $2 != version)
        fail("the newest section is " $2 " but the version being built is " version)
    command = "date -u -R -d " $4
    if ((command | getline date) <= 0)
        fail("not a date: " $4)
    close(command)
    if (sections > 0)
        print ""
    printf "%s (%s) unstable; urgency=medium\n\n", package, $2
    sections++
    next
}
sections == 0 { next }
/^- / { flush_item(); item = substr($0, 3); next }
/^  +[^ ]/ && item != "" { item = item " " $0; next }
/^$/ { flush_item(); next }
{ fail("expected an item (\"- text\"), its indented continuation, or a blank line") }
END {
    if (failed)
        exit 1
    if (sections == 0) {
        printf "%s: no section \"## VERSION - YYYY-MM-DD\"\n", FILENAME > "/dev/stderr"
        exit 1
    }
    close_section()
}
' "$input" > "$output.txt"
gzip -9n -c "$output.txt" > "$output"
rm -f "$output.txt"
