#!/usr/bin/env bash
# Builds the libraries the browser build links (SDL2, freetype, SDL2_ttf, Box2D, fmt, zlib) from
# Debian's source packages with emscripten into build/web/prefix, once; later runs reuse it.
# Sources come through a private apt configuration under build/web/apt, so nothing under /etc
# changes. glm and nlohmann-json are headers and are copied from the installed packages.
set -euo pipefail
source "$(dirname "$0")/web-env.sh"
qm_web_packages

stamp=$QM_WEB_PREFIX/.complete-3
if [ -e "$stamp" ]; then
  exit 0
fi

apt_dir=$QM_WEB_DIR/apt
src_dir=$QM_WEB_DIR/src
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts" "$src_dir"

# The machine's own Debian sources, as source lists.
: >"$apt_dir/sources.list"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$apt_dir/sources.list"
done
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/parts/$(basename "$f")"
done
cat >"$apt_dir/apt.conf" <<CONF
Dir::Etc::SourceList "$apt_dir/sources.list";
Dir::Etc::SourceParts "$apt_dir/parts";
Dir::State::Lists "$apt_dir/lists";
Dir::Cache "$apt_dir/cache";
Dir::State::status "/var/lib/dpkg/status";
APT::Sandbox::User "root";
CONF
export APT_CONFIG=$apt_dir/apt.conf

fetch() {  # fetch NAME: unpacks the source package NAME under src/ unless it is there
  local name=$1
  if ! ls -d "$src_dir/$name"/*/ >/dev/null 2>&1; then
    rm -rf "$src_dir/$name"
    mkdir -p "$src_dir/$name"
    # A mirror may lack the newest source (a security update's, say): then the next version
    # apt knows of, newest first.
    local got=""
    for version in "" $(apt-cache showsrc "$name" 2>/dev/null | sed -n 's/^Version: //p' |
      sort -u | sort -rV); do
      rm -f "$src_dir/$name"/*
      if (cd "$src_dir/$name" && apt-get source -q --download-only "$name${version:+=$version}" \
        >/dev/null 2>&1); then
        got=yes
        break
      fi
    done
    [ -n "$got" ] || { echo "cannot fetch the source of $name"; exit 1; }
    (cd "$src_dir/$name" && dpkg-source --no-check -x ./*.dsc >/dev/null)
  fi
  ls -d "$src_dir/$name"/*/ | head -n 1
}

# A third-party repository without sources only warns; a missing Debian source stops below.
apt-get -q update >"$apt_dir/update.log" 2>&1 || echo "apt-get update of the source lists: see $apt_dir/update.log"
sdl=$(fetch libsdl2)
freetype=$(fetch freetype)
ttf=$(fetch libsdl2-ttf)
box2d=$(fetch box2d)
fmt=$(fetch fmtlib)
zlib=$(fetch zlib)

jobs=$(qm_web_jobs)
flags="-O3 -fwasm-exceptions"
build() {  # build NAME SRC CMAKE-ARGS...
  local name=$1 src=$2
  shift 2
  local dir=$QM_WEB_DIR/libs/$name
  rm -rf "$dir"
  echo "building $name for the browser"
  emcmake cmake -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$QM_WEB_PREFIX" -DCMAKE_FIND_ROOT_PATH="$QM_WEB_PREFIX" \
    -DCMAKE_PREFIX_PATH="$QM_WEB_PREFIX" -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$dir.log" 2>&1 || { tail -n 30 "$dir.log"; exit 1; }
  emmake make -C "$dir" -j"$jobs" >>"$dir.log" 2>&1 || { tail -n 30 "$dir.log"; exit 1; }
  make -C "$dir" install >>"$dir.log" 2>&1 || { tail -n 30 "$dir.log"; exit 1; }
}

mkdir -p "$QM_WEB_DIR/libs"
# zlib's own configure makes the static library alone (its CMake build wants a shared one too).
echo "building zlib for the browser"
log=$QM_WEB_DIR/libs/zlib.log
rm -rf "$QM_WEB_DIR/libs/zlib"
cp -r "$zlib" "$QM_WEB_DIR/libs/zlib"
# Small rather than fast (it packs a save code now and then), and its CRC tables made at run
# time rather than shipped: 8 KB less of the page, gzipped.
(cd "$QM_WEB_DIR/libs/zlib" && CFLAGS="-Oz -fwasm-exceptions -DDYNAMIC_CRC_TABLE" \
  emconfigure ./configure --static \
  --prefix="$QM_WEB_PREFIX" && emmake make -j"$jobs" libz.a && emmake make install) \
  >"$log" 2>&1 || { tail -n 30 "$log"; exit 1; }
build sdl2 "$sdl" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF \
  -DSDL_THREADS=OFF -DSDL_AUDIO=ON -DSDL_EMSCRIPTEN_AUDIO=ON
# The page draws one TrueType font: FreeType keeps only what that takes (the TrueType driver,
# its tables, the auto-hinter and the smooth renderer); the other formats' drivers are left
# out of the wasm, 80 KB less to download.
cat >"$freetype/include/freetype/config/ftmodule.h" <<'H'
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
H
# freetype reads gzip through the same zlib (its own copy would clash with it at link time).
build freetype "$freetype" -DFT_DISABLE_ZLIB=OFF -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
build sdl2_ttf "$ttf" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF \
  -DSDL2TTF_INSTALL=ON -DSDL2TTF_SAMPLES=OFF
build box2d "$box2d" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF \
  -DBOX2D_BUILD_DOCS=OFF
build fmt "$fmt" -DFMT_TEST=OFF -DFMT_DOC=OFF -DFMT_INSTALL=ON

# Header-only libraries: their installed headers and CMake files relocate as they stand.
mkdir -p "$QM_WEB_PREFIX/include" "$QM_WEB_PREFIX/share/cmake"
cp -r /usr/include/glm /usr/include/nlohmann "$QM_WEB_PREFIX/include/"
for d in /usr/share/cmake/glm /usr/lib/cmake/glm /usr/share/cmake/nlohmann_json; do
  [ -d "$d" ] && cp -r "$d" "$QM_WEB_PREFIX/share/cmake/"
done
touch "$stamp"
echo "libraries for the browser are in $QM_WEB_PREFIX"
