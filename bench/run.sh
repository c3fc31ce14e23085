#!/usr/bin/env bash
# Builds the benchmarks, makes the year database once (kept under the build folder, one per day
# and per version of the schema and of ano-abate) and runs every benchmark over it, then prints
# the figures against the targets. Not part of ctest: the figures depend on the machine and its
# load, which is printed with them.
#   bench/run.sh            BUILD_DIR=<dir> to use another build folder
set -euo pipefail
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
trap 'rm -rf "$tmp"' EXIT
carga_antes="$(cut -d' ' -f1-3 /proc/loadavg)"
export QT_QPA_PLATFORM=offscreen
DRAVO_ANO_ABATE="$ano" "$build/bin/bench_lista_lotes" --benchmark_out="$tmp/lista.json" \
  --benchmark_out_format=json >"$tmp/lista.out" 2>&1
# The band save writes to its database: it gets a copy (the others copy for themselves or only read).
cp "$ano" "$tmp/banda.db"
DRAVO_ANO_ABATE="$tmp/banda.db" "$build/bin/bench_gravabanda" --benchmark_out="$tmp/banda.json" \
  --benchmark_out_format=json >"$tmp/banda.out" 2>&1
rm -f "$tmp"/banda.db*
DRAVO_ANO_ABATE="$ano" "$build/bin/bench_classificacao" --benchmark_out="$tmp/classif.json" \
  --benchmark_out_format=json >"$tmp/classif.out" 2>&1
"$build/bin/bench_estacao" "$ano" >"$tmp/estacao.out" 2>"$tmp/estacao.err"
carga_depois="$(cut -d' ' -f1-3 /proc/loadavg)"

# valor ARQUIVO CHAVE: the first number of "CHAVE": in a benchmark's JSON.
valor() { grep -o "\"$2\": [-0-9.e+]*" "$1" | head -1 | awk '{print $2}'; }
# estacao NOME CAMPO: a figure of bench_estacao's line for that station.
estacao() { awk -v e="$1" -v c="$2" '$1 == "estacao" && $2 == e { for (i = 3; i < NF; i += 2) if ($i == c) print $(i + 1) }' "$tmp/estacao.out"; }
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
echo "Banco: $ano"
grep -h "^-- \(carcaças\|registros de abate\) no banco" "$tmp"/*.out || true
linha "Lista de lotes: abertura" "$(valor "$tmp/lista.json" real_time)" 100 ms
linha "Gravação de banda: p50" "$(valor "$tmp/banda.json" p50_ms)" 20 ms
linha "Gravação de banda: p99" "$(valor "$tmp/banda.json" p99_ms)" 20 ms
linha "Gravação de banda até o commit: p99" "$(valor "$tmp/banda.json" commit_p99_ms)" 20 ms
linha "Classificação: p50" "$(valor "$tmp/classif.json" p50_ms)" 20 ms
linha "Classificação: p99" "$(valor "$tmp/classif.json" p99_ms)" 20 ms
linha "Classificação até o commit: p99" "$(valor "$tmp/classif.json" commit_p99_ms)" 20 ms
linha "Pesagem: processo após as gravações" "$(valor "$tmp/banda.json" rss_mb)" 80 MB
linha "Classificação: processo após as gravações" "$(valor "$tmp/classif.json" rss_mb)" 80 MB
for e in pesagem classificacao; do
  linha "Estação $e: início (mediana)" "$(estacao $e inicio_ms)" 300 ms
  linha "Estação $e: memória residente" "$(estacao $e rss_mb)" 80 MB
done
echo "Carga da máquina (1, 5, 15 min): antes $carga_antes, depois $carga_depois; $(nproc) núcleos"
for f in lista banda classif; do
  if grep -q '"error_occurred": true' "$tmp/$f.json" 2>/dev/null || [ ! -s "$tmp/$f.json" ]; then
    echo "--- $f:"; tail -20 "$tmp/$f.out"
  fi
done
[ -s "$tmp/estacao.err" ] && { echo "--- estação:"; cat "$tmp/estacao.err"; }
[ "$falhas" = 0 ]
