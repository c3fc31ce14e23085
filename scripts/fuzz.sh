#!/usr/bin/env bash
# Builds the fuzz targets with clang into ./build-fuzz (FUZZ_BUILD_DIR to change), and nothing
# else, then runs each for FUZZ_SECONDS (60) under AddressSanitizer and UndefinedBehaviorSanitizer,
# starting from a scratch copy of its seed corpus (fuzz/corpus/<target>). Arguments name the
# targets to run (balanca leitor sql). A finding fails the run; its input is kept and named.
# FUZZ_BUILD_ONLY=1 builds and stops.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"
targets=("$@")
((${#targets[@]})) || targets=(balanca leitor sql)
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ não encontrado (scripts/setup.sh o instala)" >&2
  exit 1
fi
export QT_QPA_PLATFORM=offscreen
inicio=$SECONDS
CC=clang CXX=clang++ BUILD_DIR="$build" BUILD_TARGETS="${targets[*]/#/fuzz_}" "$root/scripts/build.sh" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAVO_FUZZ=ON -DDRAVO_BUILD_TESTS=OFF -DDRAVO_BUILD_BENCHMARKS=OFF
echo "fuzz: construído em $((SECONDS - inicio)) s"
[[ "${FUZZ_BUILD_ONLY:-0}" == 1 ]] && exit 0

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
scratch="$(mktemp -d)"
falhas=()
for t in "${targets[@]}"; do
  mkdir -p "$scratch/$t/achados"
  cp -r "$root/fuzz/corpus/$t" "$scratch/$t/corpus"
  if ! (cd "$scratch/$t" && "$build/bin/fuzz_$t" -max_total_time="$seconds" -timeout=60 -print_final_stats=1 \
        -artifact_prefix="$scratch/$t/achados/" corpus >"$scratch/$t/log" 2>&1); then
    tail -n 60 "$scratch/$t/log" >&2
    falhas+=("$t: $(ls "$scratch/$t/achados/"* 2>/dev/null | tr '\n' ' ')")
  fi
  echo "fuzz_$t: $(grep -E '^stat::number_of_executed_units' "$scratch/$t/log" | awk '{print $2}') entradas em ${seconds} s"
done
if ((${#falhas[@]})); then
  printf 'fuzz: achado em %s\n' "${falhas[@]}" >&2
  exit 1
fi
rm -rf "$scratch"
