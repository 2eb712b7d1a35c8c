#!/usr/bin/env bash
# Builds every benchmark in a build folder and runs each once, briefly: a check that they all
# still build and run to the end, not a measurement (nothing here is timed or compared).
#   bench/smoke.sh BUILD_FOLDER
set -euo pipefail
build=$1
cd "$(dirname "$0")/.."
source scripts/deps.sh
cmake --build "$build" -j"$(qm_jobs)" --target quellmark_bench store_bench enemy_soak render_bench \
  window_bench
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
# The window needs a display: a virtual one when there is none. (The display libraries keep a
# few allocations to the end of the process; a sanitizer build's leak report is not ours.)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
if [ -n "${DISPLAY:-}" ]; then
  run window_bench "battle" "$build/window_bench" --seconds 0.3 --warmup 0.3
elif command -v xvfb-run >/dev/null; then
  run window_bench "battle" xvfb-run -a -s "-screen 0 1280x1440x24" \
    "$build/window_bench" --seconds 0.3 --warmup 0.3
else
  echo "window_bench built; not run (no display and no xvfb-run)"
fi
