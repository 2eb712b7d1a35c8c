#!/usr/bin/env bash
# Plays every scenario in tests/scenarios and compares its dumps with the recorded ones, so
# a change that should not alter the game cannot alter it unnoticed.
#   tests/golden.sh QUELLMARK [--update]
# A NAME.qms is a script; a NAME.args holds command-line flags (its first non-comment line).
# NAME.dump is what the game printed when the behaviour was last changed on purpose.
set -u
bin=$1
update=${2:-}
dir=$(cd "$(dirname "$0")/scenarios" && pwd)
failed=0
for case in "$dir"/*.qms "$dir"/*.args; do
  [ -e "$case" ] || continue
  name=${case%.*}
  out=$(mktemp)
  if [ "${case##*.}" = qms ]; then
    "$bin" --store :memory: --script "$case" >"$out" 2>"$out.err"
  else
    read -r -a flags < <(grep -v '^#' "$case" | head -n 1)
    "$bin" --store :memory: "${flags[@]}" >"$out" 2>"$out.err"
  fi
  rc=$?
  if [ $rc -ne 0 ]; then
    echo "FAIL $(basename "$case"): exit $rc: $(head -c 300 "$out.err")"
    failed=1
  elif [ "$update" = --update ]; then
    cp "$out" "$name.dump"
    echo "recorded $(basename "$name").dump"
  elif ! cmp -s "$out" "$name.dump"; then
    echo "FAIL $(basename "$case"): the dump differs from $(basename "$name").dump"
    diff <(tr ',' '\n' <"$name.dump") <(tr ',' '\n' <"$out") | head -n 20
    failed=1
  fi
  rm -f "$out" "$out.err"
done
[ $failed -eq 0 ] && echo "every scenario plays as recorded"
exit $failed
