#!/bin/sh
# Video output speed and memory, next to ffmpeg encoding the same frames
# alone.
#
# Makes 40 photo-like 1920x1080 JPEG pictures, a show of them on a 1920x1080
# stage at 30 fps (20 transition and 30 hold frames per slide, the effects
# taken in turn), and writes it as an MP4 at --quality MEDIUM: build, frames
# drawn by our player, encoding and muxing. Beside it, ffmpeg encodes the
# same 2000 frames (our video decoded back to raw 1920x1080 BGRA) from a pipe
# with the same encoder settings and a silent AAC track: the cost of
# encoding alone. The decoding that feeds the pipe is measured on its own
# too, and taken off the processor time of the pipe for the second ratio.
#
# usage: bench/video-speed.sh [BUILD_DIR]   (default build/release; run ./run.sh first)
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build/release}
CLI=$BUILD/bin/parvane-cli
RUNS=${RUNS:-1}
[ -x "$CLI" ] || { echo "no $CLI: run ./run.sh first" >&2; exit 1; }
for tool in ffmpeg ffprobe /usr/bin/time bc; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

SLIDES=${SLIDES:-40}
TRANSITION=20
HOLD=30
RATE=30
SIZE=1920x1080
# --quality MEDIUM, as the video output sets its encoders.
X264="-c:v libx264 -preset fast -crf 23 -x264-params rc-lookahead=10:sync-lookahead=0 -pix_fmt yuv420p"
AAC="-c:a aac -b:a 128k"

WORK=${WORK:-$(mktemp -d /tmp/parvane-video-bench.XXXXXX)}
mkdir -p "$WORK/photos"
echo "pictures and project in $WORK"
LABEL_WIDTH=44
. bench/bench-lib.sh
if [ ! -f "$WORK/.made" ]; then
    i=1
    while [ $i -le $SLIDES ]; do
        picture $i "$WORK/photos/p$(printf %02d $i).jpg"
        i=$((i + 1))
    done
    touch "$WORK/.made"
fi

"$CLI" new "$WORK/show.pvs" --force --stage $SIZE "$WORK/photos"/* >/dev/null
"$CLI" set "$WORK/show.pvs" FramePerSecond=$RATE >/dev/null
"$CLI" set "$WORK/show.pvs" --all-slides TransitionFrames=$TRANSITION IntervalFrames=$HOLD >/dev/null
i=1
while [ $i -le $SLIDES ]; do
    "$CLI" set "$WORK/show.pvs" --slide $i TransitionEffect=$((i % 46 + 1)) >/dev/null
    i=$((i + 1))
done
FRAMES=$((SLIDES * (TRANSITION + HOLD)))

OURS="parvane-cli publish --video (MP4)"
DECODE="ffmpeg decoding our frames to raw BGRA"
PIPE="ffmpeg encoding them from a pipe"

echo
echo "$FRAMES frames of $SIZE at $RATE fps"
measure_header
measure "$OURS" "$CLI" publish -q "$WORK/show.pvs" --video "$WORK/show.mp4" --quality MEDIUM
measure "$DECODE" ffmpeg -v error -i "$WORK/show.mp4" -f rawvideo -pix_fmt bgra -y /dev/null
measure "$PIPE" sh -c "ffmpeg -v error -i '$WORK/show.mp4' -f rawvideo -pix_fmt bgra - |
    ffmpeg -v error -y -f rawvideo -pix_fmt bgra -s $SIZE -r $RATE -i - \
        -f lavfi -i anullsrc=r=44100:cl=stereo $X264 $AAC -frames:v $FRAMES -shortest \
        -movflags +faststart '$WORK/alone.mp4'"
measure "parvane-cli build (the movie only)" "$CLI" build -q "$WORK/show.pvs" -o "$WORK/show.swf"

value() { cat "$WORK/$1"; }
echo
echo "wall time, ours / the pipe: $(echo "scale=2; $(value "$OURS.s") / $(value "$PIPE.s")" | bc)"
echo "processor time, ours / (the pipe - decoding): $(echo "scale=2; $(value "$OURS.cpu") / ($(value "$PIPE.cpu") - $(value "$DECODE.cpu"))" | bc)"
echo "(targets: at most 1.3; peak memory at most 400 MiB)"
for f in show.mp4 alone.mp4; do
    echo "$f: $(ffprobe -v error -select_streams v -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "$WORK/$f") frames, $(stat -c %s "$WORK/$f") bytes"
done
