#!/bin/sh
# Peak memory (and, loosely, time) of publishing a large PNG show: the movie,
# the HTML page with and without the web player (whose offline folder holds
# the movie again, as script parts) and the executable, next to building the
# movie alone. Every output streams its movie into its file, so each one
# should stay near the build's peak whatever the size of the show. The video
# (of a smaller show; bench/phone-show.sh plays a show of over a gigabyte) is
# measured at a small size, since its encoding is not what is measured.
#
# usage: bench/publish-memory.sh [BUILD_DIR]   (default build/release)
# SLIDES=n   PNG slides in the show (default 200: the 40 pictures over again)
# VIDEO_SLIDES=n  PNG slides in the video's show (default 40; 0 skips the video)
# RUNS=n     runs per measurement (median; default 1)
# WORK=dir   reuses the pictures that bench/build-speed.sh made there
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build/release}
CLI=$BUILD/bin/parvane-cli
RUNS=${RUNS:-1}
SLIDES=${SLIDES:-200}
VIDEO_SLIDES=${VIDEO_SLIDES:-40}
[ -x "$CLI" ] || { echo "no $CLI: run ./run.sh first" >&2; exit 1; }
for tool in ffmpeg /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

WORK=${WORK:-$(mktemp -d /tmp/parvane-bench.XXXXXX)}
mkdir -p "$WORK/png" "$WORK/publish"
echo "pictures and projects in $WORK"

. bench/bench-lib.sh

i=1
while [ $i -le 40 ]; do
    n=$(printf %02d $i)
    [ -f "$WORK/png/p$n.png" ] || picture $i "$WORK/png/p$n.png"
    i=$((i + 1))
done
# show PROJECT SLIDES: every slide embeds its own copy of the picture, so
# the movie grows with the slides.
show() {
    "$CLI" new "$1" --force --stage 1920x1080 \
        $(i=0; while [ $i -lt "$2" ]; do printf '%s/png/p%02d.png\n' "$WORK" $((i % 40 + 1)); i=$((i + 1)); done) >/dev/null
}
show "$WORK/publish.pvs" "$SLIDES"

# Stand-ins for the player stub and the web player: only their bytes are
# copied, so any will do.
OUT=$WORK/publish
mkdir -p "$OUT/libexec" "$OUT/data/ruffle" "$OUT/data/offline/ruffle"
cp /bin/true "$OUT/libexec/showrun"
echo "player" >"$OUT/data/ruffle/ruffle.js"
echo "loader" >"$OUT/data/offline/loader.js"
echo "clock" >"$OUT/data/held-sound.js"
RUN="env PARVANE_LIBEXEC_DIR=$OUT/libexec PARVANE_DATA_DIR=$OUT/data $CLI"

echo
measure_header
measure "build $SLIDES PNG" $RUN build -q "$WORK/publish.pvs" -o "$OUT/build.swf"
measure "publish --swf" $RUN publish -q "$WORK/publish.pvs" --swf "$OUT/show.swf"
measure "publish --html" $RUN publish -q "$WORK/publish.pvs" --html "$OUT/page/show.htm"
measure "publish --html --web-player" $RUN publish -q "$WORK/publish.pvs" \
    --html "$OUT/player/show.htm" --web-player
measure "publish --exe" $RUN publish -q "$WORK/publish.pvs" --exe "$OUT/show"
echo "movie: $(stat -c %s "$OUT/build.swf") bytes on disk"
if [ "$VIDEO_SLIDES" -gt 0 ]; then
    show "$WORK/video.pvs" "$VIDEO_SLIDES"
    measure "build $VIDEO_SLIDES PNG for the video" $RUN build -q "$WORK/video.pvs" -o "$OUT/video.swf"
    measure "publish --video" $RUN publish -q "$WORK/video.pvs" --video "$OUT/show.mp4" \
        --size 320x180
    echo "video's movie: $(stat -c %s "$OUT/video.swf") bytes on disk"
fi
rm -rf "$OUT"
