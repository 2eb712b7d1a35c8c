#!/usr/bin/env bash
# Builds every benchmark in a build folder and runs each once, briefly: a check that they all
# still build and run to the end, not a measurement (nothing here is timed or compared).
#   bench/smoke.sh BUILD_FOLDER
set -euo pipefail
build=$1
cd "$(dirname "$0")/.."
source scripts/deps.sh
cmake --build "$build" -j"$(qm_jobs)" --target quellmark_bench store_bench enemy_soak render_bench
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
run() {  # run NAME EXPECTED-TEXT COMMAND...: the command must succeed and print the text
  local name=$1 expected=$2
  shift 2
  if ! "$@" >"$out/$name.txt" 2>&1; then
    echo "FAIL $name: exit $?"
    tail -n 20 "$out/$name.txt"
    return 1
  fi
  if ! grep -q "$expected" "$out/$name.txt"; then
    echo "FAIL $name: no \"$expected\" in what it printed"
    tail -n 20 "$out/$name.txt"
    return 1
  fi
  echo "ran $name"
}
run quellmark_bench "log-log slope" "$build/quellmark_bench" --quick
run store_bench "45-key save moment" "$build/store_bench" --quick "$out"
run enemy_soak "minutes of game time" "$build/enemy_soak" 1
run render_bench "frames a second" "$build/render_bench" 20 5
