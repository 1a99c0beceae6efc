#!/bin/sh
# Player speed on photo shows: the time to load a movie and to draw its frames
# at stage size, for the 40-picture 1920x1080 JPEG and PNG shows that
# build-speed.sh makes, so we know whether a 30 fps preview keeps up.
#
# usage: bench/player-speed.sh [BUILD_DIR]   (default build/bench-player)
#   BUILD_DIR is a Release tree; the script builds parvane-cli and
#   player_speed in it. RUNS (default 3) runs each measure; every EVERY-th
#   frame (default 10) is drawn. WORK reuses the pictures and movies of an
#   earlier run of this script or of build-speed.sh.
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build/bench-player}
RUNS=${RUNS:-3}
EVERY=${EVERY:-10}

[ -f "$BUILD/CMakeCache.txt" ] ||
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARVANE_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target parvane-cli player_speed -j 2 >/dev/null

WORK=${WORK:-$(mktemp -d /tmp/parvane-bench.XXXXXX)}
export WORK
if [ ! -f "$WORK/jpeg.swf" ] || [ ! -f "$WORK/png.swf" ]; then
    echo "making the shows in $WORK"
    RUNS=1 bench/build-speed.sh "$BUILD" >/dev/null
fi

# Other work on the machine shows up in the figures.
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
for set in jpeg png; do
    echo
    "$BUILD/bin/player_speed" "$WORK/$set.swf" "$RUNS" "$EVERY"
done
