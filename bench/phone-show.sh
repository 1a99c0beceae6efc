#!/bin/sh
# A real person's show: 300 phone photos (4000x3000 JPEGs of about 4 MB) on a
# 1920x1080 stage, at full size, through every output our player plays:
#   - the build of the full-size movie (over a gigabyte) and its size;
#   - the executable: its publish, and the time from starting it under Xvfb
#     to the first slide on the screen;
#   - render of frame 2000 of the full-size movie;
#   - the video (1280x720, LOW) of the show with 2 + 2 frames a slide;
#   - bench/fit-pictures.sh on the same photos: build --fit-pictures beside a
#     plain full-size djpeg pass, and the size of its movie;
#   - two small movies that cost by their length (one shape at a new depth in
#     each of 65,535 frames; 50 million frames in 100 KB): render ends each
#     with one line.
# Each line gives the median wall time, processor time and peak memory.
#
# usage: bench/phone-show.sh [BUILD_DIR]   (default build/release)
# PHOTOS=dir  the photos, made there first when it holds none (as
#             bench/fit-pictures.sh makes them, which it shares)
# COUNT=n     photos in the show (default 300)
# RUNS=n      runs per measurement (median; default 1)
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build/release}
CLI=$BUILD/bin/parvane-cli
RUNS=${RUNS:-1}
COUNT=${COUNT:-300}
[ -x "$CLI" ] || { echo "no $CLI: run ./run.sh first" >&2; exit 1; }
[ -x "$BUILD/bin/hostile_movies" ] || cmake --build "$BUILD" --target hostile_movies >/dev/null
for tool in ffmpeg cjpeg Xvfb xwd convert bc /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

WORK=${WORK:-$(mktemp -d /tmp/parvane-bench.XXXXXX)}
PHOTOS=${PHOTOS:-$WORK/photos}
mkdir -p "$WORK" "$PHOTOS"
echo "photos in $PHOTOS, projects and outputs in $WORK"

. bench/bench-lib.sh
phone_photos "$PHOTOS" "$COUNT"

project() {
    "$CLI" new "$1" --force --stage 1920x1080 \
        $(i=1; while [ $i -le "$COUNT" ]; do phone_photo_name "$PHOTOS" $i; echo; i=$((i + 1)); done) >/dev/null
}
project "$WORK/show.pvs"

echo
measure_header
measure "build $COUNT photos, full size" "$CLI" build -q "$WORK/show.pvs" -o "$WORK/full.swf"
echo "  movie: $(stat -c %s "$WORK/full.swf") bytes"
measure "publish --exe" "$CLI" publish -q "$WORK/show.pvs" --exe "$WORK/show"
measure "render --frame 2000" "$CLI" render "$WORK/full.swf" --frame 2000 -o "$WORK/frame.png"

# The first slide of the executable: from its start to the first pixel of
# a picture in the middle of the screen (neither the black of an empty
# screen nor the show's background). The screen is read only once the
# window is there, so the reading takes no processor time from the start.
first_slide() {
    display=:$((90 + $$ % 9))
    Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    server=$!
    sleep 1
    start=$(date +%s.%N)
    DISPLAY=$display "$WORK/show" 2>/dev/null &
    player=$!
    shown=""
    if ! DISPLAY=$display timeout 60 xdotool search --sync --onlyvisible --name . >/dev/null 2>&1; then
        shown="no window within 60"
    fi
    while [ -z "$shown" ]; do
        pixel=$(xwd -root -silent -display "$display" | convert xwd:- -crop 1x1+960+540 -depth 8 txt:- |
            grep -o '#[0-9A-F]\{6\}' | head -1)
        case "$pixel" in
        "" | "#000000") ;;
        *) shown=$(echo "$(date +%s.%N) - $start" | bc) ;;
        esac
        if [ -z "$shown" ] && [ "$(echo "$(date +%s.%N) - $start > 60" | bc)" = 1 ]; then
            shown="none within 60"
        fi
    done
    kill "$player" "$server" 2>/dev/null || true
    wait "$player" "$server" 2>/dev/null || true
    printf "%-${LABEL_WIDTH}s %8s s\n" "executable: first slide" "$shown"
}
first_slide

cp "$WORK/show.pvs" "$WORK/video.pvs"
"$CLI" set "$WORK/video.pvs" --all-slides TransitionFrames=2 IntervalFrames=2 >/dev/null
measure "publish --video 1280x720 LOW" "$CLI" publish -q "$WORK/video.pvs" \
    --video "$WORK/show.mp4" --size 1280x720 --quality LOW

mkdir -p "$WORK/hostile"
"$BUILD/bin/hostile_movies" "$WORK/hostile"
for movie in deep frames; do
    label="render $movie.swf ($(stat -c %s "$WORK/hostile/$movie.swf") bytes)"
    /usr/bin/time -f "%e %M %U %S" -o "$WORK/t" "$CLI" render "$WORK/hostile/$movie.swf" \
        --frame 65535 -o "$WORK/hostile/$movie.png" >/dev/null 2>"$WORK/hostile/$movie.err" || true
    # A failing command's status line comes first.
    read -r seconds peak user system <<EOF
$(tail -n 1 "$WORK/t")
EOF
    printf "%-${LABEL_WIDTH}s %8.2f s %8.2f s %8.1f MiB\n" "$label" "$seconds" \
        "$(echo "$user + $system" | bc)" "$(echo "$peak / 1024" | bc -l)"
    echo "  says: $(tr '\n' ' ' <"$WORK/hostile/$movie.err")"
done

echo
PHOTOS=$PHOTOS COUNT=$COUNT WORK=$WORK/fit sh bench/fit-pictures.sh "$BUILD"
