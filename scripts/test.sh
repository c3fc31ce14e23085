#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (arguments go to ctest). With CI=true or
# DRAVO_SANITIZE=1 the suite then runs a second time from build-asan, built with
# AddressSanitizer and UndefinedBehaviorSanitizer; any finding fails its test. With CI=true or
# DRAVO_FUZZ=1 the fuzz targets then run for a minute each (scripts/fuzz.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
export QT_QPA_PLATFORM=offscreen

suite() {
  local build="$1"
  shift
  (cd "$build" && ctest --output-on-failure --parallel "$(nproc)" "$@")
}

build="${BUILD_DIR:-$root/build}"
BUILD_DIR="$build" "$root/scripts/build.sh"
suite "$build" "$@"

if [[ "${CI:-}" == true || "${DRAVO_SANITIZE:-0}" == 1 ]]; then
  asan="${ASAN_BUILD_DIR:-$root/build-asan}"
  BUILD_DIR="$asan" "$root/scripts/build.sh" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAVO_SANITIZE=ON -DDRAVO_BUILD_BENCHMARKS=OFF
  # strndup is not intercepted: the X keyboard library reads past its own buffer there when a
  # test runs a station under Xvfb. Leaks of the X11/D-Bus stack are suppressed by library name.
  export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:intercept_strndup=0"
  export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  suite "$asan" "$@"
fi

if [[ "${CI:-}" == true || "${DRAVO_FUZZ:-0}" == 1 ]]; then
  "$root/scripts/fuzz.sh"
fi
