#!/bin/sh
# What the offline route of a published page costs for a large show: a show of
# photo-like JPEGs (just over 100 MiB of pictures) published with --html
# --web-player, then opened in the end-to-end harness's Chromium as a file
# (through the offline folder) and over HTTP (the movie fetched as it is).
# Prints the sizes on disk (movie, web player, offline folder: the player's
# data and the movie's data) and the median time from opening the page until
# the movie plays, both ways.
#
# usage: bench/offline-page.sh [BUILD_DIR]   (default build/release; run ./run.sh first)
#   PICTURES (default 46) pictures of 2560x1440, RUNS (default 3) page loads
#   each way; WORK reuses the pictures of an earlier run.
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build/release}
CLI=$BUILD/bin/parvane-cli
PICTURES=${PICTURES:-46}
RUNS=${RUNS:-3}
[ -x "$CLI" ] || { echo "no $CLI: run ./run.sh first" >&2; exit 1; }
for tool in ffmpeg cjpeg node; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

WORK=${WORK:-$(mktemp -d /tmp/parvane-bench.XXXXXX)}
mkdir -p "$WORK/photos"
echo "pictures and pages in $WORK"

# Noisy photo-like pictures at JPEG quality 95: about 2.7 MB each.
i=1
while [ $i -le "$PICTURES" ]; do
    out=$WORK/photos/p$(printf %03d $i).jpg
    if [ ! -f "$out" ]; then
        ffmpeg -v error -y -f lavfi -i "gradients=s=2560x1440:seed=$i:c0=random:c1=random:n=3,format=rgb24" \
            -f lavfi -i "cellauto=s=2560x1440:rule=$((18 + i % 100)):seed=$i,format=rgb24" \
            -filter_complex "[0][1]blend=all_mode=softlight:all_opacity=0.35,noise=alls=40:allf=u" \
            -frames:v 1 "$WORK/p.ppm"
        cjpeg -quality 95 -outfile "$out" "$WORK/p.ppm"
    fi
    i=$((i + 1))
done
rm -f "$WORK/p.ppm"

"$CLI" new "$WORK/show.pvs" --force --stage 1920x1080 "$WORK/photos"/* >/dev/null
rm -rf "$WORK/site"
mkdir -p "$WORK/site"
start=$(date +%s.%N)
"$CLI" publish "$WORK/show.pvs" -q --html "$WORK/site/show.htm" --web-player >/dev/null
publish=$(echo "$(date +%s.%N) - $start" | bc)

mib() { echo "scale=1; $(du -sb "$1" | cut -f1) / 1048576" | bc; }
echo
echo "pictures:                 $(mib "$WORK/photos") MiB in $PICTURES JPEG files"
echo "movie show.swf:           $(mib "$WORK/site/show.swf") MiB"
echo "web player ruffle/:       $(mib "$WORK/site/ruffle") MiB"
echo "offline folder offline/:  $(mib "$WORK/site/offline") MiB"
echo "  the player's data:      $(mib "$WORK/site/offline/ruffle") MiB"
echo "  the movie's data:       $(mib "$WORK/site/offline/show.swf") MiB in $(ls "$WORK/site/offline/show.swf" | wc -l) scripts"
printf 'publish (build + files):  %.1f s\n' "$publish"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The harness logs when the movie plays; the time counts from opening the page.
echo
for open in file http; do
    : >"$WORK/times"
    r=0
    while [ $r -lt "$RUNS" ]; do
        PARVANE_E2E_DEBUG=1 node tests/e2e/play.mjs \
            --plan-json "{\"page\": \"$WORK/site/show.htm\", \"open\": \"$open\", \"timeoutSeconds\": 300}" \
            >/dev/null 2>"$WORK/log" || { cat "$WORK/log" >&2; exit 1; }
        opened=$(sed -n 's/^play: \([0-9.]*\) s: Chromium started$/\1/p' "$WORK/log")
        playing=$(sed -n 's/^play: \([0-9.]*\) s: movie loaded$/\1/p' "$WORK/log")
        echo "$playing - $opened" | bc >>"$WORK/times"
        r=$((r + 1))
    done
    printf 'page opened over %-4s -> movie plays: median %.1f s (%s runs)\n' "$open" "$(median <"$WORK/times")" "$RUNS"
done
