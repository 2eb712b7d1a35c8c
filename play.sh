#!/usr/bin/env bash
# Installs what the game needs, builds it and plays it. Flags are passed to quellmark,
# e.g. ./play.sh --headless --seconds 5
set -euo pipefail
cd "$(dirname "$0")"
# ./play.sh --web [--host ADDR] [--https]: builds the browser version and serves it on port
# 8080, or with --https on port 8443 with a certificate of this machine (build/web/https/).
if [ "${1:-}" = --web ]; then
  host=127.0.0.1
  secure=0
  shift
  while [ $# -gt 0 ]; do
    case $1 in
      --host) [ $# -ge 2 ] || { echo "play.sh: --host needs an address" >&2; exit 2; }; host=$2; shift 2 ;;
      --https) secure=1; shift ;;
      *) echo "play.sh: --web takes only --host ADDR and --https, not $1" >&2; exit 2 ;;
    esac
  done
  scripts/web-build.sh
  # The server takes node-send from Debian's node modules, whichever node runs it.
  export NODE_PATH=/usr/share/nodejs
  [ $secure = 1 ] || exec node web/serve.js build/web/site --host "$host" --port 8080
  # The certificate names every address a phone may open this machine by.
  names=(localhost 127.0.0.1 ::1 "$(hostname)")
  case $host in 0.0.0.0 | :: | 127.0.0.1 | localhost) ;; *) names+=("$host") ;; esac
  addresses=$(hostname -I 2>/dev/null || true)
  for a in $addresses; do names+=("$a"); done
  scripts/web-cert.sh build/web/https "${names[@]}"
  if [ "$host" = 0.0.0.0 ] || [ "$host" = :: ]; then
    for a in $addresses; do echo "On a phone: https://$a:8443/"; done
  fi
  echo "A phone trusts the page once it trusts build/web/https/ca.pem (see the README)."
  exec node web/serve.js build/web/site --host "$host" --port 8443 \
    --cert build/web/https/server.pem --key build/web/https/server.key
fi
source scripts/deps.sh
qm_ensure_packages
cmake -S . -B build/play -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF >/dev/null
cmake --build build/play -j"$(qm_jobs)" >/dev/null
exec build/play/quellmark "$@"
