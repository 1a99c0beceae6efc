#!/bin/sh
# Build speed and memory of photo shows, next to pigz over the same bytes.
#
# Makes 40 photo-like 1920x1080 pictures (gradients, noise, texture) as JPEG
# quality 90 and as PNG, plus 10 PNGs with an alpha channel, builds a show of
# each set on a 1920x1080 stage and prints the median wall time and the peak
# memory of each build beside `pigz -6 -p 1` over the JPEG files and over the
# raw ARGB pixels of the PNGs (processor time too). A show of 400 PNG slides
# (the 40 pictures ten times over, about 2.4 GB of movie) is built once, to
# show that memory stays bounded and time grows linearly with the show.
#
# usage: bench/build-speed.sh [BUILD_DIR]   (default build/release; run ./run.sh first)
# RUNS=n     runs per measurement (median; default 3)
# LARGE=0    skips the 400-slide show
# BASELINE=path/to/parvane-cli  also builds each set with another build of the
#            program and prints the change in movie size
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build/release}
CLI=$BUILD/bin/parvane-cli
RUNS=${RUNS:-3}
LARGE=${LARGE:-1}
BASELINE=${BASELINE:-}
[ -x "$CLI" ] || { echo "no $CLI: run ./run.sh first" >&2; exit 1; }
for tool in ffmpeg pigz cjpeg /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

WORK=${WORK:-$(mktemp -d /tmp/parvane-bench.XXXXXX)}
mkdir -p "$WORK/jpeg" "$WORK/png" "$WORK/alpha"
echo "pictures and projects in $WORK"

. bench/bench-lib.sh

if [ ! -f "$WORK/.made" ]; then
    i=1
    while [ $i -le 40 ]; do
        n=$(printf %02d $i)
        picture $i "$WORK/png/p$n.png"
        ffmpeg -v error -y -i "$WORK/png/p$n.png" -f image2 -c:v ppm "$WORK/p.ppm"
        cjpeg -quality 90 -outfile "$WORK/jpeg/p$n.jpg" "$WORK/p.ppm"
        i=$((i + 1))
    done
    i=1
    while [ $i -le 10 ]; do
        n=$(printf %02d $i)
        picture $((100 + i)) "$WORK/a.png"
        ffmpeg -v error -y -i "$WORK/a.png" \
            -vf "format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='255*(0.5+0.5*sin(X/97+Y/53))'" \
            -frames:v 1 "$WORK/alpha/a$n.png"
        i=$((i + 1))
    done
    rm -f "$WORK/p.ppm" "$WORK/a.png"
    touch "$WORK/.made"
fi

for set in jpeg png alpha; do
    "$CLI" new "$WORK/$set.pvs" --force --stage 1920x1080 "$WORK/$set"/* >/dev/null
done
if [ "$LARGE" = 1 ]; then
    # The same files ten times: every slide still embeds its own picture.
    "$CLI" new "$WORK/png400.pvs" --force --stage 1920x1080 \
        $(for r in 1 2 3 4 5 6 7 8 9 10; do echo "$WORK/png"/*; done) >/dev/null
fi

# Raw ARGB pixels of the PNG sets, the bytes the movie compresses.
for set in png alpha; do
    : >"$WORK/$set.argb"
    for f in "$WORK/$set"/*; do
        ffmpeg -v error -i "$f" -f rawvideo -pix_fmt bgra - >>"$WORK/$set.argb"
    done
done
cat "$WORK/jpeg"/* >"$WORK/jpeg.bytes"

echo
measure_header
measure "build 40 JPEG" "$CLI" build -q "$WORK/jpeg.pvs" -o "$WORK/jpeg.swf"
measure "pigz -6 -p 1 JPEG files" sh -c "pigz -6 -p 1 -c '$WORK/jpeg.bytes' >/dev/null"
measure "build 40 PNG" "$CLI" build -q "$WORK/png.pvs" -o "$WORK/png.swf"
measure "pigz -6 -p 1 PNG ARGB" sh -c "pigz -6 -p 1 -c '$WORK/png.argb' >/dev/null"
measure "build 10 PNG with alpha" "$CLI" build -q "$WORK/alpha.pvs" -o "$WORK/alpha.swf"
measure "pigz -6 -p 1 alpha PNG ARGB" sh -c "pigz -6 -p 1 -c '$WORK/alpha.argb' >/dev/null"

if [ "$LARGE" = 1 ]; then
    RUNS_SAVED=$RUNS
    RUNS=1
    measure "build 400 PNG" "$CLI" build -q "$WORK/png400.pvs" -o "$WORK/png400.swf"
    RUNS=$RUNS_SAVED
    echo "400 PNG movie: $(stat -c %s "$WORK/png400.swf") bytes on disk"
    rm -f "$WORK/png400.swf"
fi

ratio() { echo "scale=2; $(cat "$WORK/$1.s") / $(cat "$WORK/$2.s")" | bc; }
echo
echo "JPEG show / pigz: $(ratio 'build 40 JPEG' 'pigz -6 -p 1 JPEG files') (target at most 0.6)"
echo "PNG show / pigz:  $(ratio 'build 40 PNG' 'pigz -6 -p 1 PNG ARGB') (target at most 0.6)"
[ "$LARGE" = 1 ] &&
    echo "400 PNG / 40 PNG: $(ratio 'build 400 PNG' 'build 40 PNG') (target at most 11)"
echo "peak memory: target at most 200 MiB for every build"
for set in jpeg png alpha; do
    body=$("$CLI" dump "$WORK/$set.swf" | head -1 | sed 's/.*"file_length":\([0-9]*\).*/\1/')
    echo "$set movie: $(stat -c %s "$WORK/$set.swf") bytes on disk, uncompressed $body bytes"
done
if [ -n "$BASELINE" ]; then
    echo
    for set in jpeg png alpha; do
        "$BASELINE" build -q "$WORK/$set.pvs" -o "$WORK/$set.baseline.swf" >/dev/null
        now=$(stat -c %s "$WORK/$set.swf")
        before=$(stat -c %s "$WORK/$set.baseline.swf")
        echo "$set movie: $now bytes, $before with $BASELINE:" \
            "$(echo "scale=3; ($now - $before) * 100 / $before" | bc) %"
    done
fi
