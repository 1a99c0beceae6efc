#!/bin/sh
# Installs every Debian package the project builds, tests and runs with.
# Idempotent: does nothing when all packages are already present.
set -eu

PACKAGES="
build-essential cmake ninja-build pkg-config git
clang libclang-rt-14-dev clang-format clang-tidy clang-tools
googletest libgtest-dev libgmock-dev libbenchmark-dev
zlib1g-dev libdeflate-dev libisal-dev libcrypt-dev libjpeg62-turbo-dev libturbojpeg0-dev
libpng-dev libwebp-dev
libfreetype-dev libfontconfig-dev fonts-liberation2 fonts-dejavu-core fonts-vlgothic fonts-cantarell
libmpg123-dev libsndfile1-dev libsoxr-dev libmp3lame-dev
qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-multimedia-dev qt6-image-formats-plugins
libemf2svg-dev libwmf-dev fonts-urw-base35
chromium ffmpeg
libavcodec-dev libavformat-dev libswscale-dev libswresample-dev libavutil-dev
pigz libjpeg-turbo-progs time bc
xorriso
desktop-file-utils appstream libxml2-utils shared-mime-info
xvfb xauth xdotool x11-apps imagemagick jwm
"

# Node.js runs the end-to-end harness; a machine that brings its own Node.js (with npm) keeps it.
command -v node >/dev/null 2>&1 || PACKAGES="$PACKAGES nodejs"
command -v npm >/dev/null 2>&1 || PACKAGES="$PACKAGES npm"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing packages:$missing (run as root to install them)" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -q
# shellcheck disable=SC2086
apt-get install -y -q --no-install-recommends $missing
