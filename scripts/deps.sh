# Sourced by play.sh and test.sh: installs the Debian packages the build needs when missing,
# plus any named on the call (test.sh adds its checking tools).
QM_PACKAGES=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev fonts-wqy-microhei
  libbox2d-dev libglm-dev libfmt-dev libsqlite3-dev libcli11-dev nlohmann-json3-dev zlib1g-dev
)

# The formatter test.sh checks against: Debian 12's, so every machine agrees on the layout;
# a virtual display for the window's signal test; ICU, whose Chinese word breaker the word
# table's check runs (the game itself never links it).
QM_CHECK_PACKAGES=(clang-format-14 xvfb libicu-dev)

qm_ensure_packages() {
  local missing=()
  for p in "${QM_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  if ! "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
    "${sudo[@]}" apt-get update
    "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

qm_jobs() { nproc 2>/dev/null || echo 2; }
