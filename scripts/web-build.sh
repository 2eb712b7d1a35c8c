#!/usr/bin/env bash
# Builds the browser version into build/web/site/ (a static site: serve the folder from any
# web server) and the headless runner build/web/quellmark-node (same flags and dumps as
# quellmark --headless / --script). The library prefix is built first when missing.
set -euo pipefail
source "$(dirname "$0")/web-env.sh"
"$QM_ROOT/scripts/web-prefix.sh"

wasm=$QM_WEB_DIR/wasm
site=$QM_WEB_DIR/site
if [ ! -f "$wasm/CMakeCache.txt" ]; then
  emcmake cmake -S "$QM_ROOT" -B "$wasm" -DQM_WEB=ON -DQM_TESTS=OFF -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_FIND_ROOT_PATH="$QM_WEB_PREFIX" -DCMAKE_PREFIX_PATH="$QM_WEB_PREFIX" >/dev/null
fi
emmake make -C "$wasm" -j"$(qm_web_jobs)" quellmark_node quellmark_page >"$wasm/build.log" 2>&1 ||
  { grep -E "error|Error" "$wasm/build.log" | head -n 40; exit 1; }

cat >"$QM_WEB_DIR/quellmark-node" <<'SH'
#!/bin/sh
exec node --no-experimental-fetch "$(dirname "$0")/wasm/quellmark_node.js" "$@"
SH
chmod +x "$QM_WEB_DIR/quellmark-node"

rm -rf "$site.new"
mkdir -p "$site.new"
# The font, cut to what the game can show: every character of the sources, of the text table
# (data/texts.tsv, every language) and printable ASCII.
python3 - "$QM_ROOT" "$QM_WEB_DIR/font-chars.txt" <<'PY'
import pathlib, sys
root, out = pathlib.Path(sys.argv[1]), sys.argv[2]
chars = {chr(c) for c in range(0x20, 0x7F)}
for f in root.rglob("*"):
    rel = f.relative_to(root).parts
    if rel[0] in ("tests", "bench", "build", "docs") or rel[0].startswith("."):
        continue
    if f.suffix in (".cpp", ".h", ".tsv"):
        chars.update(c for c in f.read_text(encoding="utf-8") if ord(c) > 0x7E)
pathlib.Path(out).write_text("".join(sorted(chars)), encoding="utf-8")
PY
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
pyftsubset "$font" --font-number=0 --text-file="$QM_WEB_DIR/font-chars.txt" --no-hinting \
  --layout-features='*' --drop-tables+=FFTM --output-file="$site.new/quellmark.ttf"

cp "$wasm/quellmark.js" "$wasm/quellmark.wasm" "$site.new/"
for f in index.html main.js store.js manifest.webmanifest; do
  cp "$QM_ROOT/web/$f" "$site.new/"
done
cp "$QM_ROOT/data/quellmark.svg" "$site.new/icon.svg"
# The licences travel with what the site bundles: the font's beside the font, the game's and
# every component's.
cp "$QM_ROOT/data/wqy-microhei-LICENSE.txt" "$QM_ROOT/LICENSE" "$QM_ROOT/THIRD_PARTY.md" "$site.new/"
# The icon as PNG for home screens that take no SVG, drawn by the browser the tests use.
for size in 192 512; do
  cat >"$QM_WEB_DIR/icon.html" <<HTML
<html><body style="margin:0;background:transparent"><img src="$site.new/icon.svg" style="width:${size}px;height:${size}px;display:block"></body></html>
HTML
  chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --default-background-color=00000000 \
    --window-size="$size,$size" --screenshot="$site.new/icon-$size.png" \
    "file://$QM_WEB_DIR/icon.html" >/dev/null 2>&1 || { echo "cannot draw icon-$size.png"; exit 1; }
done
version=$(cat "$site.new"/* | sha256sum | cut -c1-16)
sed "s/@VERSION@/$version/" "$QM_ROOT/web/sw.js" >"$site.new/sw.js"
rm -rf "$site"
mv "$site.new" "$site"

size() { stat -c %s "$1"; }
echo "site: $site (wasm $(size "$site/quellmark.wasm") bytes, $(gzip -9c "$site/quellmark.wasm" | wc -c) gzipped; font $(size "$site/quellmark.ttf") bytes)"
