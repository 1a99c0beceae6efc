#!/bin/sh
# The editor's pictures: the design view's redraw after a property change on a
# 1920x1080 stage with a 24-megapixel photo (target 50 ms), and the list
# thumbnails of 1920x1080 JPEGs (200 within 3 s on 2 cores).
#
# usage: bench/design-view-speed.sh [BUILD_DIR]   (default build/bench-design)
#   BUILD_DIR is a Release tree; the script builds design_view_speed in it.
#   RUNS (default 20) redraws and thumbnail loads; THUMBNAILS (default 200)
#   pictures for the list.
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build/bench-design}
RUNS=${RUNS:-20}
THUMBNAILS=${THUMBNAILS:-200}

[ -f "$BUILD/CMakeCache.txt" ] ||
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARVANE_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target design_view_speed -j 2 >/dev/null

# Other work on the machine shows up in the figures.
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$BUILD/bin/design_view_speed" "$RUNS" "$THUMBNAILS"
