#!/usr/bin/env bash
# Lays out every C and C++ source file as .clang-format says; with --check, changes nothing and
# fails naming each file that is off.
set -euo pipefail
cd "$(dirname "$0")/.."
# Tracked and new files alike, never what the build folders hold.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h' '*.c')
else
  mapfile -t files < <(find . \( -path './build*' -o -path './.git' \) -prune -o \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print | sort)
fi
if [ "${1:-}" = "--check" ]; then
  clang-format-14 --dry-run -Werror "${files[@]}"
else
  clang-format-14 -i "${files[@]}"
fi
