#!/bin/sh
# check-install.sh BUILD SOURCE VERSION APP_ID "ICON_SIZES" "HELPERS"
# Installs the build into a scratch prefix and checks what arrived: programs,
# helpers, the data folder (which must hold what the build tree's holds), the
# icons at their sizes, and the desktop files through their own validators.
set -eu
build=$1 source=$2 version=$3 app_id=$4 icon_sizes=$5 helpers=$6

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
need_file() {
    [ -f "$prefix/$1" ] || fail "$1 not installed"
}
need_executable() {
    [ -f "$prefix/$1" ] && [ -x "$prefix/$1" ] || fail "$1 not installed as an executable"
}

cmake --install "$build" --prefix "$prefix" >/dev/null

need_executable bin/parvane-cli
need_executable bin/parvane
for helper in $helpers; do
    need_executable "libexec/parvane/$helper"
done

# The programs find the data folder at bin/../share/parvane.
data=share/parvane
need_file $data/Default.ico
cmp -s "$source/resources/Default.ico" "$prefix/$data/Default.ico" ||
    fail "the installed Default.ico differs from resources/Default.ico"
need_file $data/ruffle/ruffle.js
ls "$prefix/$data/ruffle/"*.wasm >/dev/null 2>&1 || fail "the web player's .wasm files are missing"
ls "$prefix/$data/ruffle/"core.ruffle.*.js >/dev/null 2>&1 || fail "the web player's core chunks are missing"
pinned=$(sed -n 's/.*"@ruffle-rs\/ruffle": *"\([^"]*\)".*/\1/p' "$source/resources/web-player/package.json")
grep -q "\"version\": *\"$pinned\"" "$prefix/$data/ruffle/package.json" ||
    fail "the installed web player is not the pinned version $pinned"
# What pages opened as files load instead: the loader and each WebAssembly build as data.
need_file $data/offline/loader.js
# What every page with the web player loads before it.
need_file $data/held-sound.js
for wasm in "$prefix/$data/ruffle/"*.wasm; do
    need_file "$data/offline/ruffle/$(basename "$wasm")/1.js"
done
# The build tree mirrors the install tree: the same data files in both.
listing() { (cd "$1" && find . | sort); }
listing "$build/$data" >"$prefix/.build-data"
listing "$prefix/$data" >"$prefix/.installed-data"
diff "$prefix/.build-data" "$prefix/.installed-data" >&2 ||
    fail "the build tree's data folder and the installed one hold different files"

for size in $icon_sizes; do
    png=share/icons/hicolor/${size}x${size}/apps/parvane.png
    need_file "$png"
    [ -f "$prefix/$png" ] || continue
    # The PNG header's IHDR holds the width and height as big-endian 32-bit words.
    dims=$(od -An -tu1 -j16 -N8 "$prefix/$png" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')
    [ "$dims" = "${size}x${size}" ] || fail "$png is $dims"
done
need_file share/icons/hicolor/scalable/apps/parvane.svg
xmllint --noout "$prefix/share/icons/hicolor/scalable/apps/parvane.svg" || fail "parvane.svg is not well-formed"

desktop=share/applications/parvane.desktop
need_file $desktop
desktop-file-validate "$prefix/$desktop" || fail "$desktop does not validate"
grep -qx 'Exec=parvane %f' "$prefix/$desktop" || fail "$desktop does not start parvane with a file"
grep -qx 'MimeType=application/x-parvane-project;' "$prefix/$desktop" ||
    fail "$desktop does not open projects"

metainfo=share/metainfo/$app_id.metainfo.xml
need_file "$metainfo"
appstreamcli validate --no-net "$prefix/$metainfo" >"$prefix/.appstream" 2>&1 || {
    cat "$prefix/.appstream" >&2
    fail "$metainfo does not validate"
}
grep -q "<release version=\"$version\"" "$prefix/$metainfo" ||
    fail "$metainfo does not name release $version"

mime=share/mime/packages/parvane.xml
need_file $mime
xmllint --noout "$prefix/$mime" || fail "$mime is not well-formed"
# The MIME database compiler reads the package the way desktops do.
XDG_DATA_DIRS="$prefix/share" update-mime-database "$prefix/share/mime" || fail "update-mime-database rejects $mime"
grep -qx 'application/x-parvane-project:\*.pvs' "$prefix/share/mime/globs" ||
    fail "the MIME database does not map *.pvs to application/x-parvane-project"

out=$("$prefix/bin/parvane-cli" --version) || fail "the installed parvane-cli --version failed"
[ "$out" = "parvane-cli $version" ] || fail "the installed parvane-cli --version printed '$out'"

[ "$failures" -eq 0 ] || exit 1
echo "install layout OK"
