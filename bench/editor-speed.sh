#!/bin/sh
# The editor window with many photos: thumbnails of 200 photo-like 1920x1080
# JPEGs added at once, the worst stall of the GUI thread meanwhile, and the
# design view's redraw on a 1920x1080 stage with a 24-megapixel photo.
#
# usage: bench/editor-speed.sh [BUILD_DIR]   (default build/bench-editor)
#   BUILD_DIR is a Release tree; COUNT (default 200) photos are made once in
#   WORK (default a temporary folder) and reused by later runs.
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build/bench-editor}
COUNT=${COUNT:-200}
WORK=${WORK:-$(mktemp -d /tmp/parvane-editor.XXXXXX)}

[ -f "$BUILD/CMakeCache.txt" ] ||
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARVANE_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target editor_speed -j 2 >/dev/null

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$BUILD/bin/editor_speed" "$COUNT" "$WORK"
