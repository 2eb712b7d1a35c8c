# Sourced by play.sh and test.sh: installs the Debian packages the build needs when missing,
# plus any named on the call (test.sh adds its checking tools).
QM_PACKAGES=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev fonts-wqy-microhei libfontconfig-dev
  libbox2d-dev libglm-dev libfmt-dev libsqlite3-dev libcli11-dev nlohmann-json3-dev zlib1g-dev
  librsvg2-bin
)

# The formatter test.sh checks against: Debian 12's, so every machine agrees on the layout;
# a virtual display for the window's signal test; ICU, whose Chinese word breaker the word
# table's check runs (the game itself never links it); another Chinese font for the font
# search's tests; the validators and packaging tools of scripts/package-check.sh.
QM_CHECK_PACKAGES=(clang-format-14 xvfb libicu-dev fonts-droid-fallback
  desktop-file-utils appstream man-db dpkg-dev)

# How long to wait for another package manager run (an upgrade in the background, a second
# shell) to let go of the package locks, and how often to look.
QM_APT_LOCK_TIMEOUT=${QM_APT_LOCK_TIMEOUT:-600}
QM_APT_LOCK_POLL=${QM_APT_LOCK_POLL:-5}
QM_APT_GET=${QM_APT_GET:-apt-get}
qm_sudo=()
[ "$(id -u)" -ne 0 ] && qm_sudo=(sudo)

# apt-get with its arguments; while another run holds a lock apt needs, waits and tries again,
# up to QM_APT_LOCK_TIMEOUT seconds, then says who holds it and fails with 75.
qm_apt_get() {
  local start=$SECONDS told= err rc
  err=$(mktemp)
  while :; do
    rc=0
    "${qm_sudo[@]}" "$QM_APT_GET" "$@" 2>"$err" || rc=$?
    if [ $rc -eq 0 ] ||
      ! grep -qE "Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock" "$err"; then
      cat "$err" >&2
      rm -f "$err"
      return $rc
    fi
    if [ $((SECONDS - start)) -ge "$QM_APT_LOCK_TIMEOUT" ]; then
      local holder
      holder=$(grep -oE "held by process [0-9]+( \([^)]*\))?" "$err" | head -n 1 || true)
      rm -f "$err"
      echo "deps.sh: another package manager run${holder:+ (${holder#held by })} still holds" \
        "the package lock after $((SECONDS - start)) s; try again once it has finished" \
        "(QM_APT_LOCK_TIMEOUT sets the wait)" >&2
      return 75
    fi
    [ -n "$told" ] ||
      echo "Waiting for another package manager run to finish (up to ${QM_APT_LOCK_TIMEOUT} s)..." >&2
    told=1
    sleep "$QM_APT_LOCK_POLL"
  done
}

qm_ensure_packages() {
  local missing=()
  for p in "${QM_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  local rc=0
  qm_apt_get install -y --no-install-recommends "${missing[@]}" || rc=$?
  [ $rc -eq 0 ] && return 0
  # A lock that was never let go: trying again now would only wait as long once more.
  [ $rc -eq 75 ] && return 1
  qm_apt_get update
  qm_apt_get install -y --no-install-recommends "${missing[@]}"
}

qm_jobs() { nproc 2>/dev/null || echo 2; }
