#!/bin/sh
# Building a show of many phone photos with --fit-pictures, next to a plain
# full-size djpeg pass over the same files.
#
# Makes DISTINCT photo-like 4000x3000 JPEGs of about 4 MB (quality 90, noise
# as a camera's; every fifth stored on its side with EXIF orientation 6, as
# a phone stores a photo taken upright) and copies them to COUNT names, makes
# a show of them on a 1920x1080 stage and times, in turns so that other work
# on the machine disturbs both alike, `djpeg -outfile /dev/null` over every
# file one after the other and `build --fit-pictures`: the wall time,
# processor time and peak memory of each run, then the median ratio of the
# two wall times and the size of the movie.
#
# usage: bench/fit-pictures.sh [BUILD_DIR]   (default build/release)
# PHOTOS=dir  takes the photos from dir, making them there first when it
#             holds none (so that later runs reuse them)
# COUNT=n     photos in the show (default 300)
# DISTINCT=n  distinct photos made (default 30)
# RUNS=n      runs of each (median; default 3)
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build/release}
CLI=$BUILD/bin/parvane-cli
ROUNDS=${RUNS:-3}
COUNT=${COUNT:-300}
DISTINCT=${DISTINCT:-30}
[ -x "$CLI" ] || { echo "no $CLI: run ./run.sh first" >&2; exit 1; }
for tool in ffmpeg cjpeg djpeg bc /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

WORK=${WORK:-$(mktemp -d /tmp/parvane-bench.XXXXXX)}
PHOTOS=${PHOTOS:-$WORK/photos}
mkdir -p "$WORK" "$PHOTOS"
echo "photos in $PHOTOS, project and movie in $WORK"

. bench/bench-lib.sh

phone_photos "$PHOTOS" "$COUNT" "$DISTINCT"
FILES=$(i=1; while [ $i -le "$COUNT" ]; do phone_photo_name "$PHOTOS" $i; echo; i=$((i + 1)); done)
"$CLI" new "$WORK/photos.pvs" --force --stage 1920x1080 $FILES >/dev/null
echo "$COUNT photos: $(cat $FILES | wc -c) bytes"

echo
measure_header
: >"$WORK/ratios"
# measure runs each once a round.
RUNS=1
round=1
while [ $round -le "$ROUNDS" ]; do
    measure "djpeg pass $round" sh -c "for f in $(echo $FILES); do djpeg -outfile /dev/null \"\$f\"; done"
    measure "build --fit-pictures $round" "$CLI" build -q --fit-pictures "$WORK/photos.pvs" -o "$WORK/photos.swf"
    echo "scale=2; $(cat "$WORK/build --fit-pictures $round.s") / $(cat "$WORK/djpeg pass $round.s")" | bc >>"$WORK/ratios"
    round=$((round + 1))
done

echo
echo "build --fit-pictures / djpeg pass: $(median <"$WORK/ratios") (median of $ROUNDS; target at most 0.6)"
echo "movie: $(stat -c %s "$WORK/photos.swf") bytes (target at most 200 MB)"
