# Sourced by the web scripts: where the browser build keeps its toolchain state and prefix.
QM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QM_WEB_DIR=${QM_WEB_DIR:-$QM_ROOT/build/web}
QM_WEB_PREFIX=$QM_WEB_DIR/prefix
source "$QM_ROOT/scripts/deps.sh"
QM_WEB_PACKAGES=(emscripten node-acorn chromium fonttools python3-fonttools dpkg-dev
  fonts-wqy-microhei libglm-dev nlohmann-json3-dev cmake make xz-utils
  brotli terser node-send openssl webkit2gtk-driver firefox-esr xvfb)
# Debian's emscripten, terser and the site's server take their modules from the system's
# node modules.
export NODE_PATH=/usr/share/nodejs

qm_web_jobs() {
  local n
  n=${QM_JOBS:-$(nproc 2>/dev/null || echo 2)}
  [ "$n" -gt 8 ] && n=8
  echo "$n"
}

# The game's own packages and the browser build's; node and npm may come from elsewhere than
# Debian, and any working copy will do.
qm_web_packages() {
  local extra=()
  command -v node >/dev/null || extra+=(nodejs)
  command -v npm >/dev/null || extra+=(npm)
  qm_ensure_packages "${QM_WEB_PACKAGES[@]}" "${extra[@]}"
}
