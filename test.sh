#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every test; then builds and
# runs the same tests again with AddressSanitizer and UndefinedBehaviorSanitizer, where any report
# fails the test that caused it, and with the portable digit codec that processors without SSE2
# run, so that both codecs are tested on every machine; then the conversion tests (everything but
# the window) with ThreadSanitizer, for the helper threads of a conversion; last, the fuzz targets
# built with clang, each fuzzed for a short while from its committed corpus (FUZZ_SECONDS, 15 by
# default), so that a build break under clang or a crash on a fresh input fails the run.
set -euo pipefail
cd "$(dirname "$0")"
# ./test.sh --windows: the Windows build, tested under Wine.
[ "${1:-}" = "--windows" ] && exec scripts/test-windows.sh
. scripts/packages.sh
scripts/install-deps.sh "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

build=build
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DOMBRELUNE_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

sanitized=build-asan
cmake -S . -B "$sanitized" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOMBRELUNE_WERROR=ON \
  -DOMBRELUNE_SANITIZE=ON -DOMBRELUNE_PORTABLE_CODEC=ON >/dev/null
cmake --build "$sanitized" -j "$(nproc)"
ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1 \
  LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" \
  UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$sanitized" --output-on-failure -j "$(nproc)"

threads=build-tsan
cmake -S . -B "$threads" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOMBRELUNE_WERROR=ON \
  -DOMBRELUNE_TSAN=ON -DOMBRELUNE_WINDOW=OFF >/dev/null
cmake --build "$threads" -j "$(nproc)"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir "$threads" --output-on-failure -j "$(nproc)"

fuzz/run-fuzzers.sh "${FUZZ_SECONDS:-15}"
