#!/usr/bin/env bash
# Builds the game as players get it, installs it into a temporary prefix the way a packager
# does (cmake --install --strip) and checks the tree: the binary stripped and running, the
# desktop entry, the AppStream metainfo, the manual page, the icons, the licences. Then makes
# the .deb with CPack and checks what it holds and what it depends on.
#   scripts/package-check.sh [BUILD_DIR]     (default build/package; the .deb stays there)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
build=${1:-build/package}
jobs=$(qm_jobs)
[ "$jobs" -gt 4 ] && jobs=4
started=$SECONDS

fail() {
  echo "FAIL $*" >&2
  exit 1
}
ok() { echo "ok $*"; }

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs" >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
app_id=$(sed -n 's/^QM_APP_ID:STRING=//p' "$build/CMakeCache.txt")

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
prefix=$root/usr
cmake --install "$build" --prefix "$prefix" --strip >/dev/null

# A binary without symbols or debug sections, that runs and names its version.
bin=$prefix/games/quellmark
[ -x "$bin" ] || fail "no binary at games/quellmark"
if readelf -S -W "$bin" | grep -qE ' \.(symtab|debug_[a-z]+) '; then
  fail "the installed binary is not stripped"
fi
"$bin" --version |
  grep -qE "^quellmark $version \(commit ([0-9a-f]{12}|unknown), built [0-9]{4}-[0-9]{2}-[0-9]{2}\)$" ||
  fail "quellmark --version: $("$bin" --version)"
"$bin" --help >/dev/null || fail "quellmark --help"
ok "the binary: stripped, $("$bin" --version)"

# The desktop entry: valid, starting the installed binary, its window class the binary's name
# (SDL names the window after the executable), its icon installed.
desktop=$prefix/share/applications/quellmark.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
field() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(field Exec | cut -d' ' -f1)" = quellmark ] || fail "Exec=$(field Exec)"
[ "$(field StartupWMClass)" = "$(basename "$bin")" ] ||
  fail "StartupWMClass=$(field StartupWMClass), the window's class is $(basename "$bin")"
ok "the desktop entry"

# The icons: the SVG and a PNG of each size, each as large as its folder says.
icon=$(field Icon)
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon"
for size in 48 64 128 256 512; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png
  [ -f "$png" ] || fail "no ${size}x${size} icon"
  # The PNG signature, then the header's width and height (big-endian).
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is no PNG"
  read -r w h < <(od -An -tu4 --endian=big -j16 -N8 "$png")
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "$png is ${w}x${h}"
done
ok "the icons: scalable, 48 to 512"

# The metainfo: valid on its own and with the desktop entry it names; its newest release is
# this version.
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
[ -f "$metainfo" ] || fail "no metainfo $app_id.metainfo.xml"
appstreamcli validate --no-net "$metainfo" >"$root/validate.txt" 2>&1 ||
  { cat "$root/validate.txt"; fail "appstreamcli validate"; }
appstreamcli validate-tree --no-net "$prefix" >"$root/validate.txt" 2>&1 ||
  { cat "$root/validate.txt"; fail "appstreamcli validate-tree"; }
newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d'"' -f2)
[ "$newest" = "$version" ] || fail "the metainfo's newest release is $newest, the game is $version"
grep -q '<screenshot' "$metainfo" || fail "the metainfo shows no screenshot"
grep -q '<content_rating type="oars' "$metainfo" || fail "the metainfo has no content rating"
ok "the metainfo $app_id"

# The manual page renders without a warning and names this version.
page=$prefix/share/man/man6/quellmark.6.gz
[ -f "$page" ] || fail "no manual page"
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$root/page.txt" 2>"$root/page.err" ||
  fail "man -l: $(cat "$root/page.err")"
[ ! -s "$root/page.err" ] || fail "the manual page has warnings: $(cat "$root/page.err")"
grep -q "Quellmark $version" "$root/page.txt" || fail "the manual page names another version"
for section in OPTIONS ENVIRONMENT FILES "EXIT STATUS"; do
  grep -q "^$section" "$root/page.txt" || fail "the manual page has no $section"
done
ok "the manual page: $(wc -l <"$root/page.txt") lines"

for f in LICENSE THIRD_PARTY.md copyright wqy-microhei-LICENSE.txt README.md; do
  [ -s "$prefix/share/doc/quellmark/$f" ] || fail "no share/doc/quellmark/$f"
done
ok "the licences and the read-me"

# The .deb: made from the same tree, installed under /usr, stripped, and depending on the
# libraries the binary links and on a font with the game's characters.
rm -f "$build"/quellmark_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/quellmark_"$version"_*.deb)
dpkg-deb -I "$deb" >"$root/info.txt"
info() { sed -n "s/^ $1: //p" "$root/info.txt"; }
[ "$(info Package)" = quellmark ] || fail "Package: $(info Package)"
[ "$(info Version)" = "$version" ] || fail "Version: $(info Version)"
[ "$(info Section)" = games ] || fail "Section: $(info Section)"
depends=$(info Depends)
for lib in libsdl2-2.0-0 libsdl2-ttf-2.0-0 libsdl2-image-2.0-0 libsqlite3-0 libfontconfig1 \
  libbox2d2 libfmt9 libstdc++6 libc6 "fonts-wqy-microhei | fonts-droid-fallback"; do
  [[ "$depends" == *"$lib"* ]] || fail "the .deb does not depend on $lib: $depends"
done
[[ "$depends" != *asan* && "$depends" != *-dev* ]] || fail "the .deb depends on a build's tools: $depends"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$root/contents.txt"
(cd "$prefix/.." && find usr -type f | sed 's|^|/|' | sort) >"$root/tree.txt"
sort -o "$root/listed.txt" <(grep -v '/$' "$root/contents.txt")
diff -u "$root/tree.txt" "$root/listed.txt" >"$root/diff.txt" ||
  { cat "$root/diff.txt"; fail "the .deb does not hold what the install tree holds"; }
dpkg-deb -x "$deb" "$root/deb"
if readelf -S -W "$root/deb/usr/games/quellmark" | grep -qE ' \.(symtab|debug_[a-z]+) '; then
  fail "the packaged binary is not stripped"
fi
ok "the package $(basename "$deb"): $(wc -l <"$root/listed.txt") files, $(stat -c %s "$deb") bytes"
echo "Depends: $depends"
echo "package check: $((SECONDS - started)) s"
