#!/usr/bin/env bash
# Installs what the build, the tests, the fuzz runs (clang and its fuzzer run time) and the demo
# need (Debian packages). Idempotent.
set -euo pipefail
PKGS=(g++ cmake ninja-build ccache pkg-config qt6-base-dev qt6-serialport-dev libqt6sql6-sqlite libsqlite3-dev sqlite3
      libcups2-dev cups-daemon cups-client cups nlohmann-json3-dev libcanberra-dev socat xvfb xauth
      fonts-dejavu-core libgtest-dev libbenchmark-dev qt6-httpserver-dev qt6-websockets-dev
      libqt6network6 libqt6printsupport6 poppler-utils clang libclang-rt-14-dev qt6-translations-l10n lld)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
