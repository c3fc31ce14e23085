#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo database and opens the weighing station
# through dravo-host. Without a display it runs under Xvfb and saves a screenshot.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
# Only what the demo runs (the tests and benchmarks are scripts/test.sh's and bench/run.sh's).
# DRAVO_JOBS sets how many compile jobs run at once (default: one per core).
echo "compilando dravo-host, as duas bibliotecas, scale-sim e servicos-sim (a primeira vez leva alguns minutos)"
BUILD_TARGETS="dravo-host PatchPesagem PatchClassificacao scale-sim servicos-sim" "$root/scripts/build.sh"
build="${BUILD_DIR:-$root/build}"
run="$root/run"
mkdir -p "$run"
# Qt wants a private runtime folder; a session without one (a container, ssh, cron) gets one
# inside run/ instead of a warning on every start.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$run/xdg-runtime"
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
fi
db="$run/demo.db"
# A fresh demo day: its database and the logs of the run before.
rm -f "$db" "$db-wal" "$db-shm" "$run/servicos.log" "$run/dialogos.log"
# SERVICOS_PORTA moves the demo's three outside services (default 8081: ECOTRACE 8081, Redsoft
# 8082, Talvoren 8083) in the database and in servicos-sim alike.
servicos_porta="${SERVICOS_PORTA:-8081}"
"$build/bin/dravo-host" --init "$db" --demo --servicos-porta "$servicos_porta"
cd "$run"

classificacao=0
for arg in "$@"; do [ "$arg" = classificacao ] && classificacao=1; done
if [ "$classificacao" = 1 ]; then
  # The demo's classification workstation and its badge reader (COM5): the badges of
  # today's three records of lot 201, one every two seconds. Storage addresses are chosen at
  # weighing in the demo, not at classification.
  sqlite3 "$db" 'UPDATE "DRAVO_PEC.PARAMETROS" SET UTILIZA_END_CLASS_FINAL = 0'
  export ClientName="${ClientName:-DEMO-CLASSIFICACAO}"
  hoje="$(date +%d%m%Y)"
  script="pause 2000; code \"0001$hoje\"; pause 2000; code \"0002$hoje\"; pause 2000; code \"0003$hoje\"; pause 60000"
  porta=COM5
else
  # The demo workstation of the seed, and its serial scale (COM3) played by scale-sim on a
  # pseudo-terminal: the two halves of a carcass in turn, each swinging onto the hook, then settling.
  export ClientName="${ClientName:-DEMO-PESAGEM}"
  script="every 100; weight 0 x20; swing 125 6 x6; weight 125.4 x30; weight 0 x20; swing 123 6 x6; weight 123.8 x30; loop"
  porta=COM3
fi
"$build/bin/scale-sim" --pty "$script" >"$run/scale-sim.out" 2>"$run/scale-sim.err" &
sim_pid=$!
# ECOTRACE, Redsoft and the Talvoren API of the demo database (127.0.0.1:8081-8083, or from
# SERVICOS_PORTA on): every
# request they receive is appended to run/servicos.log; the station logs each call in
# DRAVO_MAT.INTEGRACAO_LOG.
"$build/bin/servicos-sim" --porta "$servicos_porta" --saida "$run/servicos.log" >"$run/servicos-sim.out" 2>"$run/servicos-sim.err" &
srv_pid=$!
trap 'kill "$sim_pid" "$srv_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  [ -s "$run/scale-sim.out" ] && break
  sleep 0.1
done
pty="$(head -n 1 "$run/scale-sim.out")"
if [ -z "$pty" ]; then
  echo "scale-sim não iniciou: $(cat "$run/scale-sim.err")" >&2
  exit 1
fi
# Label printers of the demo write files a user can open (run/etiquetas/*.prn); DRAVO_LPT1 and
# DRAVO_LPT2 name a real printer instead, e.g. DRAVO_LPT1=cups:Zebra or device:/dev/usb/lp0.
# The weighing ticket (LPT3) and the graphic romaneio (the default printer, PRN) land in
# run/tickets/: a text file that grows with each ticket, and a PDF.
mkdir -p "$run/etiquetas" "$run/tickets"
rm -f "$run/etiquetas/"*.prn "$run/tickets/"*
printf '[serial]\n%s=%s\n[printers]\nLPT1=%s\nLPT2=%s\nLPT3=file:%s/tickets/romaneio.prn\nPRN=file:%s/tickets/romaneio.pdf\n' \
  "$porta" "$pty" "${DRAVO_LPT1:-file:$run/etiquetas/lpt1.prn}" "${DRAVO_LPT2:-file:$run/etiquetas/lpt2.prn}" \
  "$run" "$run" >"$run/dravo-io.ini"
export DRAVO_IO_MAP="$run/dravo-io.ini"
echo "$porta: $pty"
for _ in $(seq 50); do
  [ -s "$run/servicos-sim.out" ] && break
  sleep 0.1
done
if grep -q pronto "$run/servicos-sim.out" 2>/dev/null; then
  echo "serviços externos: 127.0.0.1:$servicos_porta-$((servicos_porta + 2)), requisições em $run/servicos.log"
else
  echo "servicos-sim não iniciou ($(cat "$run/servicos-sim.err")): as chamadas aos serviços falham e ficam no log de integração" >&2
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$build/bin/dravo-host" --db "$db" "$@"
  exit
fi
shot="$run/station.png"
# Unattended: "Detalhes" opens the first lot's weighing form, "&Abrir Pesagem" opens its
# weighing, a click into the band-1 weight lets the simulated scale weigh carcasses (each
# completed one prints its label), and the screenshot shows the form. The classification
# station only waits for the three badges.
clicks=(--click b_detalhe@1500 --click SpeedButton1@3000 --click DBEdit2@4000)
fecha=30000
if [ "$classificacao" = 1 ]; then
  clicks=()
  fecha=9000
fi
# Nobody answers questions here: they go to run/dialogos.log with their default answer
# (closing the lot's weighing then prints its totals on the ticket).
DRAVO_DIALOG_LOG="$run/dialogos.log" xvfb-run -a -s "-screen 0 ${TELA:-1280x800}x24" "$build/bin/dravo-host" --db "$db" \
  "${clicks[@]}" --auto-close "${AUTO_CLOSE_MS:-$fecha}" --screenshot "$shot" --print-windows "$@"
echo "screenshot: $shot"
for f in "$run/etiquetas/"*.prn; do
  [ -e "$f" ] || continue
  echo "etiqueta ($f):"
  cat "$f"
done
echo "requisições recebidas pelos serviços externos: $(grep -c '^=== ' "$run/servicos.log" 2>/dev/null || echo 0) ($run/servicos.log)"
# Every message the station showed other than its questions (a label or ticket that did not
# print, a port that did not open) fails the run.
falhas="$(grep -v '^confirmation' "$run/dialogos.log" 2>/dev/null || true)"
if [ -n "$falhas" ]; then
  echo "a estação mostrou mensagens de falha ($run/dialogos.log):" >&2
  printf '%s\n' "$falhas" >&2
  exit 1
fi
