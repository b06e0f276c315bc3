#!/usr/bin/env bash
# The Windows build, tested under Wine: installs what is missing, cross-builds every target with
# MinGW-w64 (warnings as errors), the zip and the installer, and runs every test with CTest, each
# executable under Wine in a private prefix inside the build folder, made anew for each run. The
# window's tests run on Wine's null display driver; the end-to-end tests bring their own X server
# (Xvfb). Needs no display and no standard input. Run it as ./test.sh --windows.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
scripts/install-deps.sh "${WINDOWS_PACKAGES[@]}"

build=build-windows
host_build=build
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

started=$SECONDS
scripts/wine-prefix.sh "$WINEPREFIX"
echo "Wine prefix made in $((SECONDS - started)) s"

env -u DISPLAY ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
