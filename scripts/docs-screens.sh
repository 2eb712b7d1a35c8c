#!/usr/bin/env bash
# Draws every screen of docs/screens/*.qms at a small phone upright (360x640) and on its side
# (844x390) into docs/screens/NAME-WxH.png, for the README, and the battle of docs/tiers/*.qms
# (each band of stages, the bosses) at 360x640 and 720x1280: scripts/docs-screens.sh [QUELLMARK]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/dev/quellmark}
for script in docs/screens/*.qms; do
  name=${script%.qms}
  for size in 360x640 844x390; do
    "$bin" --store :memory: --script "$script" --screenshot "$name-$size.png" --size "$size" >/dev/null
  done
done
for script in docs/tiers/*.qms; do
  name=${script%.qms}
  for size in 360x640 720x1280; do
    "$bin" --store :memory: --script "$script" --screenshot "$name-$size.png" --size "$size" >/dev/null
  done
done
echo "drew $(ls docs/screens/*.png | wc -l) pictures into docs/screens/, $(ls docs/tiers/*.png | wc -l) into docs/tiers/"
