#!/bin/sh
# A show of photos from the cameras of 2026: three 12000x12000 and two
# 16320x12240 JPEGs, one more stored on its side (EXIF orientation 6), a
# 12000x12000 PNG and a 16000x12000 WebP, on a 1920x1080 stage with the
# navigator's thumbnails. Prints the wall time, processor time and peak
# memory of `build --fit-pictures`, of publishing an executable and a video
# from it, and of a full-size build (turned photos made upright, PNG and
# WebP refused). Target: every peak under 600 MiB.
#
# usage: bench/huge-photos.sh [BUILD_DIR]   (default build/release)
# PHOTOS=dir  takes the photos from dir, making them there first when it
#             holds none (so that later runs reuse them)
# RUNS=n      runs of each (median; default 1)
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build/release}
CLI=$BUILD/bin/parvane-cli
RUNS=${RUNS:-1}
[ -x "$CLI" ] || { echo "no $CLI: run ./run.sh first" >&2; exit 1; }
for tool in ffmpeg cjpeg bc /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

WORK=${WORK:-$(mktemp -d /tmp/parvane-bench.XXXXXX)}
PHOTOS=${PHOTOS:-$WORK/photos}
mkdir -p "$WORK" "$PHOTOS"
echo "photos in $PHOTOS, project and outputs in $WORK"

. bench/bench-lib.sh

# huge NAME SIZE [ENCODING...]: a photo-like picture of SIZE (gradients with
# a camera's noise), made once: a JPEG by cjpeg at quality 90, other formats
# by ffmpeg with the encoding options.
huge() {
    name=$1
    size=$2
    shift 2
    [ -s "$PHOTOS/$name" ] && return
    ffmpeg -v error -y -f lavfi -i "gradients=s=$size:seed=7:c0=random:c1=random:n=3,noise=alls=2:allf=u,format=rgb24" \
        -frames:v 1 -f image2 -c:v ppm "$WORK/huge.ppm"
    case $name in
    *.jpg) cjpeg -quality 90 -outfile "$PHOTOS/$name" "$WORK/huge.ppm" ;;
    *) ffmpeg -v error -y -i "$WORK/huge.ppm" -threads 1 "$@" "$PHOTOS/$name" ;;
    esac
    rm -f "$WORK/huge.ppm"
}
for i in 1 2 3; do huge "square-$i.jpg" 12000x12000; done
for i in 1 2; do huge "wide-$i.jpg" 16320x12240; done
huge square.png 12000x12000 -compression_level 1
huge wide.webp 16000x12000 -quality 60
if [ ! -s "$PHOTOS/turned.jpg" ]; then
    { head -c 2 "$PHOTOS/wide-1.jpg"; exif_orientation_6; tail -c +3 "$PHOTOS/wide-1.jpg"; } >"$PHOTOS/turned.jpg"
fi

FILES="$PHOTOS/square-1.jpg $PHOTOS/square-2.jpg $PHOTOS/square-3.jpg $PHOTOS/wide-1.jpg
$PHOTOS/wide-2.jpg $PHOTOS/turned.jpg $PHOTOS/square.png $PHOTOS/wide.webp"
"$CLI" new "$WORK/huge.pvs" --force --stage 1920x1080 $FILES >/dev/null
"$CLI" set "$WORK/huge.pvs" NavigatorStyle=All NavWidth=120 NavHeight=80
echo "$(echo $FILES | wc -w) photos: $(cat $FILES | wc -c) bytes"

echo
measure_header
measure "build --fit-pictures" "$CLI" build -q --fit-pictures "$WORK/huge.pvs" -o "$WORK/huge.swf"
measure "publish --exe --fit-pictures" "$CLI" publish -q --fit-pictures "$WORK/huge.pvs" --exe "$WORK/huge.run"
measure "publish --video --fit-pictures" "$CLI" publish -q --fit-pictures "$WORK/huge.pvs" --video "$WORK/huge.mp4"
measure "build at full size" "$CLI" build -q "$WORK/huge.pvs" -o "$WORK/full.swf"
echo
echo "movie fitted: $(stat -c %s "$WORK/huge.swf") bytes; at full size: $(stat -c %s "$WORK/full.swf") bytes"
