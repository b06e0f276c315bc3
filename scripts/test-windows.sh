#!/usr/bin/env bash
# The Windows build, tested under Wine: installs what is missing, cross-builds every target with
# MinGW-w64 (warnings as errors) and runs every test with CTest, each executable under Wine in a
# private prefix inside the build folder. Needs no display and no standard input. Run it as
# ./test.sh --windows.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
scripts/install-deps.sh "${WINDOWS_PACKAGES[@]}"

build=build-windows
host_build=build
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
# The prefix the tests run in (see cmake/mingw-w64.cmake).
export WINEPREFIX="$PWD/$build/wine-prefix" WINEDEBUG=-all LC_ALL=C.UTF-8
# Wine's server outlives the last program by a few seconds: end it with the run.
trap '"$wineserver" -k 2>/dev/null || true' EXIT

configure=(-DCMAKE_BUILD_TYPE=Release -DOMBRELUNE_WERROR=ON)
cmake -S . -B "$build" --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake "${configure[@]}" \
  >/dev/null
cmake --build "$build" -j "$(nproc)"

# With the command line in the tree, its Windows build is compared with the build host's.
targets=$(cmake --build "$build" --target help)
if grep -q ' ombrelune-cli$' <<<"$targets"; then
  scripts/install-deps.sh "${BUILD_PACKAGES[@]}"
  cmake -S . -B "$host_build" "${configure[@]}" >/dev/null
  cmake --build "$host_build" -j "$(nproc)" --target ombrelune-cli
  cmake -S . -B "$build" -DOMBRELUNE_HOST_CLI="$PWD/$host_build/cli/ombrelune-cli" >/dev/null
fi

# Wine sets up a new prefix on first use, with a few lines of chatter: done here, quietly.
[ -d "$WINEPREFIX" ] || "$wine" wineboot --init >/dev/null 2>&1

ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
