# Sourced by the web scripts: where the browser build keeps its toolchain state and prefix.
QM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QM_WEB_DIR=${QM_WEB_DIR:-$QM_ROOT/build/web}
QM_WEB_PREFIX=$QM_WEB_DIR/prefix
QM_WEB_PACKAGES=(emscripten node-acorn chromium fonttools python3-fonttools dpkg-dev
  fonts-wqy-microhei libglm-dev nlohmann-json3-dev cmake make xz-utils)
# Debian's emscripten needs acorn from the system's node modules.
export NODE_PATH=/usr/share/nodejs

qm_web_jobs() {
  local n
  n=$(nproc 2>/dev/null || echo 2)
  [ "$n" -gt 8 ] && n=8
  echo "$n"
}

qm_web_packages() {
  local missing=()
  for p in "${QM_WEB_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  # node and npm may come from elsewhere than Debian; any working copy will do.
  command -v node >/dev/null || missing+=(nodejs)
  command -v npm >/dev/null || missing+=(npm)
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
