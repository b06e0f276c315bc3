#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer on) and
# fuzzes them one after the other, each for the given number of seconds.
#
#   fuzz/run-fuzzers.sh [seconds] [target...]      (default: 600 seconds, every target)
#
# The committed seeds in fuzz/corpus/<target>/ are read, never written: new inputs go to
# build-fuzz/corpus/<target>/, inputs that fail a check to build-fuzz/artifacts/, and each run's
# output to build-fuzz/logs/<target>.log, whose end is shown when a target fails. One fuzzing
# process at a time. The build treats warnings as errors, as every other build does.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
scripts/install-deps.sh "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"

seconds=${1:-600}
[ $# -gt 0 ] && shift
build=build-fuzz
if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(ls fuzz/corpus)
fi

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOMBRELUNE_FUZZ=ON -DOMBRELUNE_WINDOW=OFF -DBUILD_TESTING=OFF -DOMBRELUNE_WERROR=ON >/dev/null
mkdir -p "$build/artifacts" "$build/logs"
if ! cmake --build "$build" -j "$(nproc)" >"$build/logs/build.log" 2>&1; then
  cat "$build/logs/build.log"
  exit 1
fi
status=0
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target"
  echo "== $target: ${seconds} s"
  if ! "$build/fuzz/${target}Fuzz" "$build/corpus/$target" "fuzz/corpus/$target" \
      -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$target-" >"$build/logs/$target.log" 2>&1; then
    echo "   finding: see $build/logs/$target.log"
    tail -n 40 "$build/logs/$target.log"
    status=1
  fi
  grep -E '^#[0-9]+[[:space:]]+DONE' "$build/logs/$target.log" || true
done
exit $status
