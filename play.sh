#!/usr/bin/env bash
# Installs what the game needs, builds it and plays it. Flags are passed to quellmark,
# e.g. ./play.sh --headless --seconds 5
set -euo pipefail
cd "$(dirname "$0")"
# ./play.sh --web [--host ADDR]: builds the browser version and serves it on port 8080.
if [ "${1:-}" = --web ]; then
  host=127.0.0.1
  shift
  while [ $# -gt 0 ]; do
    case $1 in
      --host) [ $# -ge 2 ] || { echo "play.sh: --host needs an address" >&2; exit 2; }; host=$2; shift 2 ;;
      *) echo "play.sh: --web takes only --host ADDR, not $1" >&2; exit 2 ;;
    esac
  done
  scripts/web-build.sh
  exec node web/serve.js build/web/site --host "$host" --port 8080
fi
source scripts/deps.sh
qm_ensure_packages
cmake -S . -B build/play -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF >/dev/null
cmake --build build/play -j"$(qm_jobs)" >/dev/null
exec build/play/quellmark "$@"
