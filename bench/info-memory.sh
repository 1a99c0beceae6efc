#!/bin/sh
# `info` of a project of 2^20 slides (about 170 MB): the wall time and peak
# memory of printing its JSON. The slides are written out as they are read,
# so the peak is the file's bytes and little more.
#
# usage: bench/info-memory.sh [BUILD_DIR]   (default build/release)
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build/release}
CLI=$BUILD/bin/parvane-cli
RUNS=${RUNS:-1}
[ -x "$CLI" ] || { echo "no $CLI: run ./run.sh first" >&2; exit 1; }
WORK=${WORK:-$(mktemp -d /tmp/parvane-bench.XXXXXX)}
. bench/bench-lib.sh

# The show record, then the slide count (little-endian), then the slides.
"$CLI" new "$WORK/empty.pvs" --force >/dev/null
"$CLI" new "$WORK/one.pvs" --force resources/demo/1-dawn.jpg >/dev/null
show=$(($(stat -c %s "$WORK/empty.pvs") - 4))
tail -c +$((show + 5)) "$WORK/one.pvs" >"$WORK/slides"
doublings=20
i=0
while [ $i -lt $doublings ]; do
    cat "$WORK/slides" "$WORK/slides" >"$WORK/twice"
    mv "$WORK/twice" "$WORK/slides"
    i=$((i + 1))
done
count=$((1 << doublings))
{
    head -c "$show" "$WORK/empty.pvs"
    printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $((count & 255)) $((count >> 8 & 255)) $((count >> 16 & 255)) $((count >> 24 & 255)))"
    cat "$WORK/slides"
} >"$WORK/many.pvs"
rm -f "$WORK/slides"
echo "$count slides: $(stat -c %s "$WORK/many.pvs") bytes"
measure_header
measure "info" sh -c "\"$CLI\" info \"$WORK/many.pvs\" >/dev/null"
