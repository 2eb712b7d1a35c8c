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

# The glue, minified: the page loads it before anything of the game runs.
terser "$wasm/quellmark.js" --compress --mangle --output "$site.new/quellmark.js"
cp "$wasm/quellmark.wasm" "$site.new/"
for f in index.html main.js store.js manifest.webmanifest; do
  cp "$QM_ROOT/web/$f" "$site.new/"
done
cp "$QM_ROOT/data/quellmark.svg" "$site.new/icon.svg"
# The licences travel with what the site bundles: the font's beside the font, the game's and
# every component's.
cp "$QM_ROOT/data/wqy-microhei-LICENSE.txt" "$QM_ROOT/LICENSE" "$QM_ROOT/THIRD_PARTY.md" "$site.new/"
# The icon as PNG, drawn by the browser the tests use: as it is for home screens that take no
# SVG; on the field's colours to the edge, the picture inside the circle a launcher's mask
# keeps, for launchers that cut their own shape (maskable); and for iOS, which rounds the
# corners of a full square itself.
draw() {  # draw OUT SIZE SCALE FULL_BLEED
  local side back=transparent crisp=""
  side=$(python3 -c "print($2 * $3)")
  if [ "$4" = 1 ]; then
    # The icon's own two greens, split where its picture splits them; its field (the first
    # three shapes) drawn with hard edges, so no seam shows where it meets them.
    back="linear-gradient(#2E5A3A $(python3 -c "print(round(50 - 50 * $3 + 150 / 256 * 100 * $3, 2))")%, #24492F 0)"
    crisp="svg > rect:nth-of-type(-n+3) { shape-rendering: crispEdges; }"
  fi
  cat >"$QM_WEB_DIR/icon.html" <<HTML
<html><head><style>
body { margin: 0; width: ${2}px; height: ${2}px; background: $back; display: flex; align-items: center; justify-content: center; }
svg { width: ${side}px; height: ${side}px; display: block; }
$crisp
</style></head><body>$(grep -v '^<?xml' "$site.new/icon.svg")</body></html>
HTML
  chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --default-background-color=00000000 \
    --window-size="$2,$2" --screenshot="$site.new/$1" \
    "file://$QM_WEB_DIR/icon.html" >/dev/null 2>&1 || { echo "cannot draw $1"; exit 1; }
}
draw icon-192.png 192 1 0
draw icon-512.png 512 1 0
# A mask keeps at least the centre circle of 80% of the side; the picture's corners sit 0.475
# of the side from its centre, so 0.8 of the side keeps them inside.
draw icon-maskable-192.png 192 0.8 1
draw icon-maskable-512.png 512 0.8 1
draw apple-touch-icon.png 180 0.9 1
# Names with the hash of their content; the page, the manifest and the service worker name them.
node "$QM_ROOT/scripts/web-site.js" "$site.new" "$QM_ROOT/web/sw.js" >/dev/null
# A compressed copy beside each file that shrinks, for servers that send them as they are.
for f in "$site.new"/*; do
  case $f in *.png) continue ;; esac
  gzip -9 -n -k "$f"
  brotli -q 11 -k "$f"
  for c in "$f.gz" "$f.br"; do
    if [ "$(stat -c %s "$c")" -ge "$(stat -c %s "$f")" ]; then rm "$c"; else touch -r "$f" "$c"; fi
  done
done
rm -rf "$site"
mv "$site.new" "$site"

size() { stat -c %s "$1"; }
one() { ls "$site"/$1; }
echo "site: $site (wasm $(size "$(one 'quellmark.*.wasm')") bytes, $(size "$(one 'quellmark.*.wasm.br')") with brotli; glue $(size "$(one 'quellmark.*.js')"); font $(size "$(one 'quellmark.*.ttf')"))"
