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

# The chroot gets a /proc and a /dev of its own (a tmpfs with the few nodes a game needs, a
# private devpts): nothing of the machine's /dev is ever reachable from inside it, so neither
# the game nor removing the tree can touch it.
mounted=()
mounts_under() { awk -v r="$1/" 'index($2, r) == 1 { print $2 }' /proc/mounts; }
cleanup() {
  # Whatever still runs inside the chroot (a display server slow to go) goes first.
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && { kill "${p#/proc/}" 2>/dev/null || true; }
  done
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" 2>/dev/null || true
  done
  mounts_under "$root" | grep -q . && echo "WARNING: still mounted under $root:" \
    "$(mounts_under "$root" | tr '\n' ' ')" >&2
  return 0
}
trap cleanup EXIT
# Removes the tree, never across a mount point.
remove_root() {
  [ -e "$root" ] || return 0
  if mounts_under "$root" | grep -q .; then
    echo "FAIL something is still mounted under $root: $(mounts_under "$root" | tr '\n' ' ')" >&2
    exit 1
  fi
  rm -rf --one-file-system "$root"
}
mount_inside() {  # mount_inside TYPE OPTIONS PATH
  mkdir -p "$root/$3"
  mount -t "$1" -o "$2" "$1" "$root/$3"
  mounted+=("$root/$3")
}
step() { echo "== $*"; }
fail() {
  echo "FAIL $*" >&2
  exit 1
}
inside() { chroot "$root" env -i HOME=/root LANG=C.UTF-8 \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:/usr/games "$@"; }

step "a clean Debian 12 (debootstrap --variant=minbase bookworm)"
remove_root
debootstrap --variant=minbase --cache-dir="$work/cache" bookworm "$root" "$mirror" \
  >"$work/debootstrap.log" 2>&1 || { tail -n 20 "$work/debootstrap.log"; fail "debootstrap"; }
mount_inside proc nosuid,nodev,noexec proc
mount_inside tmpfs mode=755,nosuid dev
for node in "null 1 3" "zero 1 5" "full 1 7" "random 1 8" "urandom 1 9" "tty 5 0"; do
  set -- $node
  mknod -m 666 "$root/dev/$1" c "$2" "$3"
done
for fd in "fd /proc/self/fd" "stdin /proc/self/fd/0" "stdout /proc/self/fd/1" \
  "stderr /proc/self/fd/2" "ptmx pts/ptmx"; do
  set -- $fd
  ln -s "$2" "$root/dev/$1"
done
mount_inside devpts newinstance,ptmxmode=0666,mode=620 dev/pts
mount_inside tmpfs mode=1777,nosuid,nodev dev/shm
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
