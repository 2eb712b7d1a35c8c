#!/usr/bin/env bash
# How fast the browser build simulates next to the native one: the same headless run on both,
# timed, printed side by side as real-time factors (simulated seconds per wall second).
#   bench/web_rtf.sh [SECONDS] [RUNS]     (default: 1800 s of autoplay, best of 3)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-1800}
runs=${2:-3}
source scripts/deps.sh
qm_ensure_packages
scripts/web-build.sh >/dev/null
cmake -S . -B build/web/native -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF >/dev/null
cmake --build build/web/native -j"$(qm_jobs)" --target quellmark >/dev/null

flags=(--store :memory: --headless --seconds "$seconds" --autoplay --seed 1)
best() {  # best BINARY: the shortest wall time of the runs, in seconds; checks the dumps agree
  local fastest="" start end took
  for _ in $(seq "$runs"); do
    start=$(date +%s.%N)
    "$1" "${flags[@]}" >"$2"
    end=$(date +%s.%N)
    took=$(awk "BEGIN { print $end - $start }")
    if [ -z "$fastest" ] || awk "BEGIN { exit !($took < $fastest) }"; then fastest=$took; fi
  done
  echo "$fastest"
}
out=$(mktemp -d)
native=$(best build/web/native/quellmark "$out/native")
wasm=$(best build/web/quellmark-node "$out/wasm")
if ! cmp -s "$out/native" "$out/wasm"; then
  echo "the two builds printed different dumps" >&2
  exit 1
fi
rm -rf "$out"
awk -v s="$seconds" -v n="$native" -v w="$wasm" -v runs="$runs" 'BEGIN {
  printf "%-8s %10s %14s\n", "build", "wall (s)", "real-time x"
  printf "%-8s %10.2f %14.0f\n", "native", n, s / n
  printf "%-8s %10.2f %14.0f\n", "wasm", w, s / w
  printf "wasm runs at %.2fx the native speed (%s s of autoplay, best of %s)\n", n / w, s, runs
}'
