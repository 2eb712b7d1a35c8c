#!/usr/bin/env bash
# Installs what the build needs, checks the layout of every source file, builds the game and
# its tests with the address and undefined-behaviour sanitizers, and runs every test and the
# save's crash harness; checks the install tree and the .deb of a release build; then the save's
# threads under ThreadSanitizer, in a small build of their own.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
qm_ensure_packages "${QM_CHECK_PACKAGES[@]}"
# Every C++ file as .clang-format lays it out; fix with scripts/format.sh.
scripts/format.sh --check
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_SANITIZE=ON >/dev/null
cmake --build build/test -j"$(qm_jobs)"
ctest --test-dir build/test --output-on-failure -j"$(qm_jobs)" -E '^crash_harness$'
# The save killed, or one file operation failed, at every step of a save, a backup, a recovery,
# a start without the file, a first start and an import; it prints how many steps it crashed
# and failed at.
build/test/crash_harness --jobs "$(qm_jobs)"
# Installed as a packager does, the tree validated, and the .deb made and checked.
scripts/package-check.sh
cmake -S tests/tsan -B build/tsan-store >/dev/null
cmake --build build/tsan-store -j"$(qm_jobs)"
build/tsan-store/store_threads
# The browser build: node against the recorded dumps, the site, the page in chromium.
scripts/web-test.sh
