#!/usr/bin/env bash
# Installs what is missing, builds the program and opens its window. Says what it installs and
# shows the build's progress, so that a first run, which takes a few minutes, does not look hung.
set -euo pipefail
cd "$(dirname "$0")"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): Ombrelune opens a window and needs a desktop session." >&2
  exit 1
fi

. scripts/packages.sh
scripts/install-deps.sh "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}"

build=build
echo "run.sh: configuring the build in $build/"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
echo "run.sh: building the window program (the first build takes a few minutes)"
cmake --build "$build" -j 2 --target ombrelune
echo "run.sh: starting $build/app/ombrelune"
exec "$build/app/ombrelune"
