#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo database and opens the weighing station
# through dravo-host. Without a display it runs under Xvfb and saves a screenshot.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build="${BUILD_DIR:-$root/build}"
run="$root/run"
mkdir -p "$run"
db="$run/demo.db"
rm -f "$db" "$db-wal" "$db-shm"
"$build/bin/dravo-host" --init "$db" --demo
cd "$run"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/bin/dravo-host" --db "$db" "$@"
fi
shot="$run/station.png"
xvfb-run -a -s "-screen 0 1280x800x24" "$build/bin/dravo-host" --db "$db" \
  --auto-close "${AUTO_CLOSE_MS:-4000}" --screenshot "$shot" --print-windows "$@"
echo "screenshot: $shot"
