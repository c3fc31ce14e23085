#!/usr/bin/env bash
# Long seeded shifts (tests/host/tst_simulador_turno): each seed runs MINUTES minutes (default
# 20) on the fault classes of CLASSES (default the suite's; "todas" every one) and prints its
# figures (heads, bands, badges, faults per class) and every violation of the plant's
# invariants. Seeds are the arguments (default three drawn now, printed). Build first
# (scripts/build.sh); BUILD_DIR picks the build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
export QT_QPA_PLATFORM=offscreen
minutos="${MINUTES:-20}"
sementes=("$@")
((${#sementes[@]})) || sementes=("$SRANDOM" "$SRANDOM" "$SRANDOM")
falhou=0
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
for s in "${sementes[@]}"; do
  echo "simulador-turno: semente $s, $minutos minutos"
  # The shift stops taking heads at its minutes; the watchdog leaves room for the last head and
  # the checks.
  rc=0
  env DRAVO_TURNO_SEMENTE="$s" DRAVO_TURNO_MINUTOS="$minutos" DRAVO_TURNO_CABECAS="${HEADS:-0}" \
    DRAVO_TURNO_CLASSES="${CLASSES:-}" QTEST_FUNCTION_TIMEOUT=$(((minutos + 15) * 60000)) \
    "$build/bin/tst_simulador_turno" turno >"$log" 2>&1 || rc=$?
  grep -E 'turno:|violação|^    |^(FAIL|Totals)' "$log" || true
  ((rc == 0)) || falhou=1
done
exit "$falhou"
