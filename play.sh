#!/usr/bin/env bash
# Installs what the game needs, builds it and plays it. Flags are passed to quellmark,
# e.g. ./play.sh --headless --seconds 5
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
qm_ensure_packages
cmake -S . -B build/play -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF >/dev/null
cmake --build build/play -j"$(qm_jobs)" >/dev/null
exec build/play/quellmark "$@"
