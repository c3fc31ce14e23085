#!/usr/bin/env bash
# Builds the benchmarks, makes the year database once (kept under the build folder, one per day
# and per version of the schema and of ano-abate) and runs every benchmark over it, then prints
# the figures against the targets, with the floor of a band save (a bare durable transaction with
# the same writes) and the saves as a multiple of it. Not part of ctest: the figures depend on the
# machine and its load, which is printed with them.
#   bench/run.sh            BUILD_DIR=<dir> to use another build folder
#   bench/run.sh --load     then the saves and the start-ups again while one busy process per core
#                           competes for the CPU (the processes end with the run)
set -euo pipefail
carga=0
case "${1:-}" in
  --load) carga=1 ;;
  "") ;;
  *) echo "uso: bench/run.sh [--load]" >&2; exit 2 ;;
esac
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
if [ ! -f "$build/build.ninja" ]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
fi
cmake --build "$build" --target ano-abate bench_lista_lotes bench_gravabanda bench_classificacao bench_estacao >/dev/null

# The year ends yesterday and the demo day is today: a database of another day, or of another
# schema, is not reused.
versao="$(cat "$root"/src/platform/oracle/schema/*.sql "$root"/tools/ano-abate/*.cpp "$root"/tools/ano-abate/*.h |
          sha1sum | cut -c1-10)"
ano="$build/bench/ano-abate-$(date +%F)-$versao.db"
if [ ! -f "$ano" ]; then
  rm -f "$build"/bench/ano-abate-*.db "$build"/bench/ano-abate-*.db-*
  "$build/bin/ano-abate" "$ano.novo"
  mv "$ano.novo" "$ano"
fi

tmp="$(mktemp -d)"
ocupados=()
termina() {
  rm -f "$tmp/ocupar"
  for p in ${ocupados[@]+"${ocupados[@]}"}; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap termina EXIT
export QT_QPA_PLATFORM=offscreen

# mede PASTA [lista]: the benchmarks into PASTA, with the load before and after.
mede() {
  local d="$1"
  mkdir -p "$d"
  cut -d' ' -f1-3 /proc/loadavg >"$d/carga_antes"
  if [ "${2:-}" = lista ]; then
    DRAVO_ANO_ABATE="$ano" "$build/bin/bench_lista_lotes" --benchmark_out="$d/lista.json" \
      --benchmark_out_format=json >"$d/lista.out" 2>&1
  fi
  # The band save writes to its database: it gets a copy (the others copy for themselves or only read).
  cp "$ano" "$d/banda.db"
  DRAVO_ANO_ABATE="$d/banda.db" "$build/bin/bench_gravabanda" --benchmark_out="$d/banda.json" \
    --benchmark_out_format=json >"$d/banda.out" 2>&1
  rm -f "$d"/banda.db*
  DRAVO_ANO_ABATE="$ano" "$build/bin/bench_classificacao" --benchmark_out="$d/classif.json" \
    --benchmark_out_format=json >"$d/classif.out" 2>&1
  "$build/bin/bench_estacao" "$ano" >"$d/estacao.out" 2>"$d/estacao.err"
  cut -d' ' -f1-3 /proc/loadavg >"$d/carga_depois"
}

# valor ARQUIVO CHAVE: the first number of "CHAVE": in a benchmark's JSON.
valor() { grep -o "\"$2\": [-0-9.e+]*" "$1" 2>/dev/null | head -1 | awk '{print $2}'; }
falhas=0
linha() { # TEXTO VALOR META UNIDADE
  if [ -z "$2" ]; then
    printf '%10s %-2s  (meta < %s)  FALHOU  %s\n' "-" "$4" "$3" "$1"
    falhas=$((falhas + 1))
  else
    awk -v t="$1" -v v="$2" -v m="$3" -v u="$4" \
      'BEGIN { printf "%10.1f %-2s  (meta < %s)  %-5s  %s\n", v, u, m, (v < m ? "ok" : "ACIMA"), t }'
  fi
}
# piso TEXTO VALOR PISO: a figure without a target, and the same as a multiple of the floor.
piso() {
  awk -v t="$1" -v v="${2:-0}" -v p="${3:-0}" \
    'BEGIN { if (p > 0) printf "%10.2f ms  %6.1f x o piso       %s\n", v, v / p, t; else printf "%10.2f ms                     %s\n", v, t }'
}

relatorio() { # PASTA TÍTULO
  local d="$1"
  echo "== $2"
  # estacao NOME CAMPO: a figure of bench_estacao's line for that station.
  estacao() { awk -v e="$1" -v c="$2" '$1 == "estacao" && $2 == e { for (i = 3; i < NF; i += 2) if ($i == c) print $(i + 1) }' "$d/estacao.out"; }
  [ -f "$d/lista.json" ] && linha "Lista de lotes: abertura" "$(valor "$d/lista.json" real_time)" 100 ms
  local p50 p99
  p50="$(valor "$d/banda.json" piso_p50_ms)"
  p99="$(valor "$d/banda.json" piso_p99_ms)"
  piso "Piso: transação durável com as escritas de uma banda (WAL, synchronous = FULL), p50" "$p50"
  piso "Piso: p99" "$p99"
  linha "Gravação de banda: p50" "$(valor "$d/banda.json" p50_ms)" 4 ms
  linha "Gravação de banda: p99" "$(valor "$d/banda.json" p99_ms)" 20 ms
  linha "Gravação de banda até o commit: p50" "$(valor "$d/banda.json" commit_p50_ms)" 4 ms
  linha "Gravação de banda até o commit: p99" "$(valor "$d/banda.json" commit_p99_ms)" 20 ms
  piso "Gravação da banda 1: p50" "$(valor "$d/banda.json" banda1_p50_ms)"
  piso "Gravação da banda 2 (fecha a carcaça): p50" "$(valor "$d/banda.json" banda2_p50_ms)"
  piso "Gravação da banda 2: p99" "$(valor "$d/banda.json" banda2_p99_ms)"
  linha "Classificação: p50" "$(valor "$d/classif.json" p50_ms)" 4 ms
  linha "Classificação: p99" "$(valor "$d/classif.json" p99_ms)" 20 ms
  linha "Classificação até o commit: p50" "$(valor "$d/classif.json" commit_p50_ms)" 4 ms
  linha "Classificação até o commit: p99" "$(valor "$d/classif.json" commit_p99_ms)" 20 ms
  piso "Gravação de banda: p50 / piso p50" "$(valor "$d/banda.json" p50_ms)" "$p50"
  piso "Gravação de banda: p99 / piso p99" "$(valor "$d/banda.json" p99_ms)" "$p99"
  piso "Classificação: p50 / piso p50" "$(valor "$d/classif.json" p50_ms)" "$p50"
  piso "Classificação: p99 / piso p99" "$(valor "$d/classif.json" p99_ms)" "$p99"
  linha "Pesagem: processo após as gravações" "$(valor "$d/banda.json" rss_mb)" 80 MB
  linha "Classificação: processo após as gravações" "$(valor "$d/classif.json" rss_mb)" 80 MB
  for e in pesagem classificacao; do
    linha "Estação $e: início (mediana)" "$(estacao $e inicio_ms)" 300 ms
    linha "Estação $e: memória residente" "$(estacao $e rss_mb)" 80 MB
  done
  echo "Carga da máquina (1, 5, 15 min): antes $(cat "$d/carga_antes"), depois $(cat "$d/carga_depois"); $(nproc) núcleos"
  for f in lista banda classif; do
    [ "$f" = lista ] && [ ! -f "$d/lista.out" ] && continue
    if grep -q '"error_occurred": true' "$d/$f.json" 2>/dev/null || [ ! -s "$d/$f.json" ]; then
      echo "--- $f:"; tail -20 "$d/$f.out"
    fi
  done
  if [ -s "$d/estacao.err" ]; then echo "--- estação:"; cat "$d/estacao.err"; fi
}

mede "$tmp/ociosa" lista
echo "Banco: $ano"
grep -h "^-- \(carcaças\|registros de abate\) no banco" "$tmp"/ociosa/*.out || true
relatorio "$tmp/ociosa" "Sem carga adicional"

if [ "$carga" = 1 ]; then
  # One busy process per core at the benchmarks' priority; each stops once the marker is gone
  # (at the end of the run, or of the script however it ends) and after an hour at most.
  touch "$tmp/ocupar"
  for _ in $(seq "$(nproc)"); do
    timeout 3600 bash -c 'while [ -e "$1" ]; do for ((i = 0; i < 100000; i++)); do :; done; done' ocupa "$tmp/ocupar" &
    ocupados+=("$!")
  done
  sleep 5 # the load average starts to show them
  mede "$tmp/carga"
  rm -f "$tmp/ocupar"
  relatorio "$tmp/carga" "Com $(nproc) processos ocupados competindo pela CPU"
fi
[ "$falhas" = 0 ]
