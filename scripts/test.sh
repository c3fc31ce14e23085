#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (arguments go to ctest). With CI=true or
# DRAVO_SANITIZE=1 the suite then runs a second time from build-asan, built with
# AddressSanitizer and UndefinedBehaviorSanitizer; any finding fails its test. With CI=true or
# DRAVO_FUZZ=1 the fuzz targets then run for a minute each (scripts/fuzz.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
export QT_QPA_PLATFORM=offscreen

# Each stage's wall time and CPU time (user and system of all its processes), as the README's
# figures are given.
etapa_t=$SECONDS
cpu() {
  local s
  read -ra s < <(sed 's/^.*) //' "/proc/$$/stat")
  echo $(((s[13] + s[14]) / $(getconf CLK_TCK)))
}
etapa_cpu=$(cpu)
etapa() {
  local agora
  agora=$(cpu)
  echo "test: $1: $((SECONDS - etapa_t)) s, CPU $((agora - etapa_cpu)) s"
  etapa_t=$SECONDS
  etapa_cpu=$agora
}

# Most tests wait on stations, devices and timers far more than they compute: on a small machine
# at least four run at once.
jobs=$(nproc)
((jobs < 4)) && jobs=4
suite() {
  local build="$1"
  shift
  (cd "$build" && ctest --output-on-failure --parallel "$jobs" "$@")
}

fuzz=0
[[ "${CI:-}" == true || "${DRAVO_FUZZ:-0}" == 1 ]] && fuzz=1
if ((fuzz)); then
  # The fuzz build (clang) shares nothing with the others: it runs meanwhile at the lowest
  # priority, on the CPU time the suites leave idle while their stations and simulators wait.
  fuzzlog="$(mktemp)"
  FUZZ_BUILD_ONLY=1 setsid -w nice -n 19 "$root/scripts/fuzz.sh" >"$fuzzlog" 2>&1 &
  fuzzpid=$!
  trap 'kill -- -"$fuzzpid" 2>/dev/null || true' EXIT
fi

build="${BUILD_DIR:-$root/build}"
BUILD_DIR="$build" "$root/scripts/build.sh"
etapa "build"
suite "$build" "$@"
etapa "suite"

if [[ "${CI:-}" == true || "${DRAVO_SANITIZE:-0}" == 1 ]]; then
  asan="${ASAN_BUILD_DIR:-$root/build-asan}"
  BUILD_DIR="$asan" "$root/scripts/build.sh" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAVO_SANITIZE=ON -DDRAVO_BUILD_BENCHMARKS=OFF
  etapa "build-asan"
  # strndup is not intercepted: the X keyboard library reads past its own buffer there when a
  # test runs a station under Xvfb. Leaks of the X11/D-Bus stack are suppressed by library name.
  export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:intercept_strndup=0"
  export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  if ! suite "$asan" "$@"; then
    # LeakSanitizer's own stop-the-world tracer now and then dies at a process's exit ("Tracer
    # caught signal 11") before it has looked at anything: a fault of the sanitizer runtime,
    # not a finding. Only when every failed test's output carries that and no sanitizer report,
    # those tests run once more; anything else fails the suite as it stands.
    log="$asan/Testing/Temporary/LastTest.log"
    mapfile -t falhos < <(sed 's/^[0-9]*://' "$asan/Testing/Temporary/LastTestsFailed.log" 2>/dev/null)
    ((${#falhos[@]})) || exit 1
    for t in "${falhos[@]}"; do
      saida="$(awk -v t="$t" '$0 ~ "^[0-9]+/[0-9]+ Test: " t "$" {on=1} on {print} $0 == "\"" t "\" end time" || index($0, "\"" t "\" end time") == 1 {on=0}' "$log")"
      grep -q 'Tracer caught signal 11' <<<"$saida" && grep -q 'LeakSanitizer has encountered a fatal error' <<<"$saida" &&
        ! grep -qE 'ERROR: [A-Za-z]+Sanitizer|SUMMARY: [A-Za-z]+Sanitizer' <<<"$saida" || exit 1
    done
    echo "test: the LeakSanitizer tracer died in ${falhos[*]}; once more:"
    regex="^($(IFS='|'; echo "${falhos[*]}"))\$"
    (cd "$asan" && ctest --output-on-failure -R "$regex")
  fi
  etapa "suite-asan"
fi

if ((fuzz)); then
  if ! wait "$fuzzpid"; then
    cat "$fuzzlog" >&2
    exit 1
  fi
  trap - EXIT
  grep '^fuzz:' "$fuzzlog" || true
  "$root/scripts/fuzz.sh"
  etapa "fuzz"
fi
