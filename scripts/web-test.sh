#!/usr/bin/env bash
# The browser build's tests: the headless wasm under node plays every recorded scenario to
# the native binary's dumps, the site stays within its size budget, the save store keeps its
# promises under node, the site's server sends what it should, Debian's chromium plays the
# page at a phone's viewport and loads and installs the site, and WebKit (WebKitGTK under Xvfb)
# and Firefox ESR keep the play through a reload and a closed tab.
set -euo pipefail
source "$(dirname "$0")/web-env.sh"
"$QM_ROOT/scripts/web-build.sh"

# puppeteer-core drives the system's chromium; it lives under build/, never in the repo.
node_dir=$QM_WEB_DIR/node
puppeteer_version=24.43.1
if [ ! -f "$node_dir/node_modules/puppeteer-core/package.json" ] ||
  ! grep -q "\"version\": \"$puppeteer_version\"" "$node_dir/node_modules/puppeteer-core/package.json"; then
  mkdir -p "$node_dir"
  echo '{"private": true}' >"$node_dir/package.json"
  npm install --prefix "$node_dir" --no-audit --no-fund --silent "puppeteer-core@$puppeteer_version"
fi

echo "== the headless wasm under node against the recorded dumps"
"$QM_ROOT/tests/golden.sh" "$QM_WEB_DIR/quellmark-node"

echo "== the site's size"
site=$QM_WEB_DIR/site
check_size() {  # check_size WHAT BYTES LIMIT
  if [ "$2" -gt "$3" ]; then
    echo "FAIL $1 is $2 bytes, over $3"
    return 1
  fi
  echo "ok $1: $2 bytes (at most $3)"
}
wasm=$(ls "$site"/quellmark.*.wasm)
check_size "the wasm" "$(stat -c %s "$wasm")" $((2500 * 1024))
# What a browser downloads: on a slow phone line (1.4 Mbit/s) every 180 KB is a second. The
# languages, the short numbers and the settings page (the text table, its reader, the scrolling
# panels and the music) came with 26 KB.
check_size "the wasm with brotli" "$(stat -c %s "$wasm.br")" $((625 * 1024))
# The phone layout and its report came with 32 KB, save codes (zlib's deflate and their
# panels) with 29 KB.
check_size "the wasm with gzip" "$(stat -c %s "$wasm.gz")" $((850 * 1024))
check_size "the font" "$(stat -c %s "$(ls "$site"/quellmark.*.ttf)")" $((200 * 1024))
# The font ships with its licence, the bundled components with theirs.
for f in wqy-microhei-LICENSE.txt LICENSE THIRD_PARTY.md; do
  [ -s "$site/$f" ] || { echo "FAIL the site has no $f"; exit 1; }
done
echo "ok the licences are in the site"

echo "== the store and the page (chromium, WebKit, Firefox)"
# Codes pass between the page and the native game: the sanitizer build's, else the quick one's.
native=${QM_NATIVE:-}
for candidate in "$QM_ROOT/build/test/quellmark" "$QM_ROOT/build/dev/quellmark"; do
  [ -z "$native" ] && [ -x "$candidate" ] && native=$candidate
done
QM_NATIVE=$native QM_PUPPETEER=$node_dir/node_modules/puppeteer-core QM_SITE=$site \
  node --test "$QM_ROOT/web/tests/"
