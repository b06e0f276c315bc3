#!/usr/bin/env bash
# Prints, as a Markdown table, what each failure point of a conversion gives as the fault tests
# meet it: what the window shows, what ombrelune-cli says and what is on disk afterwards, in both
# directions (one line where both give the same). Runs the fault tests of a native build, which
# ./test.sh leaves in build/:  scripts/fault-table.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rows=$(mktemp)
trap 'rm -f "$rows"' EXIT
export OMBRELUNE_FAULT_TABLE=$rows
QT_QPA_PLATFORM=offscreen "$build/tests/app/app_tests" --gtest_filter="*WindowFaultTest*" >/dev/null 2>&1
"$build/tests/cli/cli_tests" --gtest_filter='*CliFaultTest*' >/dev/null

# A row of the file: index, failure point, front end, direction, what the user was told, what was
# on disk, what the same conversion gave once the fault was gone.
sort -t$'\t' -k1,1n -k3,3 -k4,4 "$rows" | awk -F'\t' '
  # Keeps one text per key; a text that differs by direction is kept with its direction.
  function keep(store, key, direction, text) {
    if (!(key in store)) store[key] = text
    else if (store[key] != text && index(store[key], text) == 0)
      store[key] = store[key] "; " direction ": " text
  }
  {
    order[$1] = $1; name[$1] = $2
    keep(seen, $1 SUBSEP $3, $4, $5)
    keep(disk, $1, $3 " " $4, $6)
    keep(again, $1 SUBSEP $3, $4, $7)
  }
  END {
    print "| Failure point | Window (overwrite question answered Yes) | `ombrelune-cli --force` | On disk afterwards | Run again, fault gone |"
    print "|---|---|---|---|---|"
    # A point only the command line meets (its standard streams) has no window column.
    for (i = 0; i in order; i++) {
      window = (i SUBSEP "window") in seen
      printf "| %s | %s | %s | %s | %scli: %s |\n", name[i],
             window ? seen[i SUBSEP "window"] : "(not met: the window writes to neither stream)",
             seen[i SUBSEP "cli"], disk[i], window ? "window: " again[i SUBSEP "window"] "; " : "",
             again[i SUBSEP "cli"]
    }
  }'
