#!/usr/bin/env bash
# Installs the .deb on a clean Debian 12 as a user would and plays it: a minimal system made
# with debootstrap, `dpkg -i` of the package, `apt-get -f install` for what it depends on; then
# quellmark --version, a screenshot (the fonts found on a system holding only what the package
# brought), and the desktop entry's command in a virtual display, ended by SIGTERM as a session
# ends it, which must save the run. Downloads a few hundred megabytes and takes minutes, so it
# is not part of ./test.sh. Needs root.
#   scripts/deb-test.sh [PACKAGE.deb]   (default: the one scripts/package-check.sh makes)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
[ "$(id -u)" -eq 0 ] || { echo "deb-test.sh needs root (debootstrap, chroot)" >&2; exit 1; }
qm_ensure_packages debootstrap
deb=${1:-}
if [ -z "$deb" ]; then
  scripts/package-check.sh >/dev/null
  deb=$(ls build/package/quellmark_*.deb | head -n 1)
fi
mirror=${QM_DEBIAN_MIRROR:-http://deb.debian.org/debian}
work=$(pwd)/build/deb-test
root=$work/root
mkdir -p "$work/cache"
started=$SECONDS

mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[i]}" 2>/dev/null || true; done
}
trap cleanup EXIT
step() { echo "== $*"; }
fail() {
  echo "FAIL $*" >&2
  exit 1
}
inside() { chroot "$root" env -i HOME=/root LANG=C.UTF-8 \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:/usr/games "$@"; }

step "a clean Debian 12 (debootstrap --variant=minbase bookworm)"
rm -rf "$root"
debootstrap --variant=minbase --cache-dir="$work/cache" bookworm "$root" "$mirror" \
  >"$work/debootstrap.log" 2>&1 || { tail -n 20 "$work/debootstrap.log"; fail "debootstrap"; }
for m in proc dev; do
  mount --bind "/$m" "$root/$m"
  mounted+=("$root/$m")
done
echo "$(inside cat /etc/debian_version), $(du -sh --exclude=proc --exclude=dev "$root" | cut -f1)"

step "dpkg -i $(basename "$deb")"
cp "$deb" "$root/tmp/"
inside dpkg -i "/tmp/$(basename "$deb")" 2>&1 | tail -n 12 || true
step "apt-get -f install (the dependencies dpkg asked for)"
inside apt-get update -qq >/dev/null
DEBIAN_FRONTEND=noninteractive inside apt-get -f install -y -qq --no-install-recommends \
  >"$work/apt.log" 2>&1 || { tail -n 20 "$work/apt.log"; fail "apt-get -f install"; }
grep -E "^(Setting up|Unpacking) " "$work/apt.log" | wc -l | xargs echo "packages set up:"
inside dpkg-query -W -f='${Package} ${Version} ${Status}\n' quellmark
inside dpkg-query -W -f='${Status}' quellmark | grep -q "install ok installed" ||
  fail "quellmark is not installed"

step "quellmark --version"
echo "$(inside sh -c 'command -v quellmark'): $(inside quellmark --version)"

step "a screenshot with the fonts the package brought"
inside quellmark --store :memory: --screenshot /tmp/shot.png --seconds 3 --size 360x640 ||
  fail "the screenshot"
cp "$root/tmp/shot.png" "$work/shot.png"
echo "$work/shot.png: $(stat -c %s "$work/shot.png") bytes"

step "the desktop entry's command in a virtual display, ended by SIGTERM"
DEBIAN_FRONTEND=noninteractive inside apt-get install -y -qq --no-install-recommends xvfb xauth \
  >>"$work/apt.log" 2>&1 || { tail -n 20 "$work/apt.log"; fail "installing xvfb"; }
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/quellmark.desktop")
echo "Exec=$exec_line"
rc=0
inside xvfb-run -a -s "-screen 0 800x1400x24" timeout --preserve-status -s TERM 5 $exec_line \
  >"$work/window.log" 2>&1 || rc=$?
cat "$work/window.log"
[ $rc -eq 143 ] || fail "the window ended with $rc, not 143 (128 + SIGTERM, after saving)"
save=$root/root/.local/share/quellmark/prefs.sqlite3
[ -s "$save" ] || fail "no save at ~/.local/share/quellmark/prefs.sqlite3"
echo "exit $rc; the save: $(stat -c %s "$save") bytes;" \
  "its folder's mode $(stat -c %a "$(dirname "$save")")"
echo "deb test: $((SECONDS - started)) s"
