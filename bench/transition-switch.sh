#!/bin/sh
# The transition dialog: the time from choosing another effect until its
# preview plays, on a 1920x1080 stage, for all 47 rows (target 150 ms), with
# the dialog's opening time and what one preview build costs.
#
# usage: bench/transition-switch.sh [BUILD_DIR]   (default build/bench-transition)
#   BUILD_DIR is a Release tree; the script builds transition_switch in it.
#   PHOTO (default 6000x4000) is the size of the two slides' JPEGs.
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build/bench-transition}
PHOTO=${PHOTO:-6000x4000}

[ -f "$BUILD/CMakeCache.txt" ] ||
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARVANE_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target transition_switch -j 2 >/dev/null

# Other work on the machine shows up in the figures.
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$BUILD/bin/transition_switch" \
    "${PHOTO%x*}" "${PHOTO#*x}"
