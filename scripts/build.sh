#!/usr/bin/env bash
# Configures and builds into ./build (BUILD_DIR to change); arguments go to the configure step.
# BUILD_TARGETS (names separated by blanks) builds only those targets; DRAVO_JOBS sets how many
# compile jobs run at once (default: one per core).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
# ccache keeps a second build (the sanitizer run, a fresh clone on the same machine) short: paths
# below the checkout are hashed relative to it, so a clone in another folder hits the same cache.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  # The precompiled headers (cmake/Pch.cmake): without these a unit that uses one is not cached.
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros,include_file_mtime,include_file_ctime"
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@" >/dev/null
targets=()
for t in ${BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" --parallel "${DRAVO_JOBS:-$(nproc)}" "${targets[@]}"
