#!/bin/sh
# Video output speed and memory, next to ffmpeg encoding the same number of
# frames alone.
#
# Makes 40 photo-like 1920x1080 JPEG pictures, a show of them on a 1920x1080
# stage at 30 fps (20 transition and 30 hold frames per slide, the effects
# taken in turn), and writes it as an MP4 at --quality MEDIUM. Beside it,
# ffmpeg encodes as many raw 1920x1080 frames (each picture held for its
# slide's frames) from a pipe with the same encoder settings and a silent
# AAC track: the cost of encoding alone. Prints the median wall time and the
# peak memory of each, and their ratio.
#
# usage: bench/video-speed.sh [BUILD_DIR]   (default build/release; run ./run.sh first)
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build/release}
CLI=$BUILD/bin/parvane-cli
RUNS=${RUNS:-1}
[ -x "$CLI" ] || { echo "no $CLI: run ./run.sh first" >&2; exit 1; }
for tool in ffmpeg /usr/bin/time bc; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

SLIDES=40
TRANSITION=20
HOLD=30
RATE=30
# --quality MEDIUM, as the video output sets its encoders.
X264="-c:v libx264 -preset fast -crf 23 -x264-params rc-lookahead=10:sync-lookahead=0 -pix_fmt yuv420p"
AAC="-c:a aac -b:a 128k"

WORK=${WORK:-$(mktemp -d /tmp/parvane-video-bench.XXXXXX)}
mkdir -p "$WORK/photos"
echo "pictures and project in $WORK"
. bench/photos.sh
if [ ! -f "$WORK/.made" ]; then
    i=1
    while [ $i -le $SLIDES ]; do
        picture $i "$WORK/photos/p$(printf %02d $i).jpg"
        i=$((i + 1))
    done
    touch "$WORK/.made"
fi

"$CLI" new "$WORK/show.pvs" --force --stage 1920x1080 "$WORK/photos"/* >/dev/null
"$CLI" set "$WORK/show.pvs" FramePerSecond=$RATE >/dev/null
"$CLI" set "$WORK/show.pvs" --all-slides TransitionFrames=$TRANSITION IntervalFrames=$HOLD >/dev/null
i=1
while [ $i -le $SLIDES ]; do
    "$CLI" set "$WORK/show.pvs" --slide $i TransitionEffect=$((i % 46 + 1)) >/dev/null
    i=$((i + 1))
done
FRAMES=$((SLIDES * (TRANSITION + HOLD)))

# The raw frames: each picture decoded once and repeated for its slide.
cat >"$WORK/raw-frames.sh" <<RAW
for f in "$WORK/photos"/*; do
    ffmpeg -v error -i "\$f" -vf "format=bgra,loop=loop=$((TRANSITION + HOLD - 1)):size=1:start=0" \
        -f rawvideo -pix_fmt bgra -
done
RAW
cat >"$WORK/encode-alone.sh" <<ENC
sh "$WORK/raw-frames.sh" | ffmpeg -v error -y -f rawvideo -pix_fmt bgra -s 1920x1080 -r $RATE -i - \
    -f lavfi -i anullsrc=r=44100:cl=stereo $X264 $AAC -frames:v $FRAMES -shortest \
    -movflags +faststart "$WORK/alone.mp4"
ENC

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

measure() { # $1 label, rest: command; prints "label seconds peak-MiB"
    label=$1
    shift
    : >"$WORK/times"
    r=0
    while [ $r -lt "$RUNS" ]; do
        /usr/bin/time -f "%e %M" -o "$WORK/t" "$@" >/dev/null 2>"$WORK/err" || {
            cat "$WORK/err" >&2
            exit 1
        }
        cat "$WORK/t" >>"$WORK/times"
        r=$((r + 1))
    done
    seconds=$(cut -d' ' -f1 "$WORK/times" | median)
    peak=$(cut -d' ' -f2 "$WORK/times" | sort -n | tail -1)
    printf '%-40s %8.2f s %8.1f MiB\n' "$label" "$seconds" "$(echo "$peak / 1024" | bc -l)"
    echo "$seconds" >"$WORK/$label.s"
}

echo
echo "$FRAMES frames of 1920x1080 at $RATE fps"
printf '%-40s %10s %12s\n' "" "median" "peak memory"
measure "parvane-cli publish --video MP4" "$CLI" publish -q "$WORK/show.pvs" --video "$WORK/show.mp4" --quality MEDIUM
measure "ffmpeg encoding raw frames from a pipe" sh "$WORK/encode-alone.sh"
measure "parvane-cli build (the movie only)" "$CLI" build -q "$WORK/show.pvs" -o "$WORK/show.swf"

ratio() { echo "scale=2; $(cat "$WORK/$1.s") / $(cat "$WORK/$2.s")" | bc; }
echo
echo "video output / encoding alone: $(ratio 'parvane-cli publish --video MP4' 'ffmpeg encoding raw frames from a pipe') (target at most 1.3; peak memory at most 400 MiB)"
for f in show.mp4 alone.mp4; do
    echo "$f: $(ffprobe -v error -select_streams v -show_entries stream=nb_frames -of csv=p=0 "$WORK/$f") frames, $(stat -c %s "$WORK/$f") bytes"
done
