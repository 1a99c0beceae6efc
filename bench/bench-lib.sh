# Sourced by the whole-run benchmarks (from the repository's root, with WORK
# and RUNS set).

# picture INDEX FILE: a photo-like 1920x1080 picture (gradients, noise,
# texture), different for each index, in any format ffmpeg writes.
picture() {
    ffmpeg -v error -y -f lavfi -i "gradients=s=1920x1080:seed=$1:c0=random:c1=random:n=3,format=rgb24" \
        -f lavfi -i "cellauto=s=1920x1080:rule=$((18 + $1 % 100)):seed=$1,format=rgb24" \
        -filter_complex "[0][1]blend=all_mode=softlight:all_opacity=0.35,noise=alls=18:allf=u" \
        -frames:v 1 "$2"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# measure LABEL COMMAND...: runs it RUNS times and prints the median wall
# time, the median processor time (user and system, which other work on a
# busy machine disturbs less) and the peak memory; keeps the medians in
# "$WORK/LABEL.s" and "$WORK/LABEL.cpu".
LABEL_WIDTH=${LABEL_WIDTH:-34}
measure() {
    label=$1
    shift
    : >"$WORK/times"
    r=0
    while [ $r -lt "$RUNS" ]; do
        /usr/bin/time -f "%e %M %U %S" -o "$WORK/t" "$@" >/dev/null 2>"$WORK/err" || {
            cat "$WORK/err" >&2
            exit 1
        }
        cat "$WORK/t" >>"$WORK/times"
        r=$((r + 1))
    done
    seconds=$(cut -d' ' -f1 "$WORK/times" | median)
    cpu=$(awk '{ print $3 + $4 }' "$WORK/times" | median)
    peak=$(cut -d' ' -f2 "$WORK/times" | sort -n | tail -1)
    printf "%-${LABEL_WIDTH}s %8.2f s %8.2f s %8.1f MiB\n" "$label" "$seconds" "$cpu" "$(echo "$peak / 1024" | bc -l)"
    echo "$seconds" >"$WORK/$label.s"
    echo "$cpu" >"$WORK/$label.cpu"
}

# measure_header: the column titles over measure's lines.
measure_header() {
    printf "%-${LABEL_WIDTH}s %10s %10s %12s\n" "" "median" "processor" "peak memory"
}

# An EXIF segment (big-endian TIFF, one IFD entry) whose orientation is 6:
# the stored picture is turned a quarter clockwise to be upright.
exif_orientation_6() {
    printf '\377\341\000\042Exif\000\000MM\000\052\000\000\000\010'
    printf '\000\001\001\022\000\003\000\000\000\001\000\006\000\000\000\000\000\000'
}

# phone_photo INDEX FILE: a 4000x3000 JPEG of about 4 MB at quality 90, noisy
# as a camera's, different for each index; every fifth stored on its side
# with EXIF orientation 6, as a phone stores a photo taken upright.
phone_photo() {
    ffmpeg -v error -y -f lavfi -i "gradients=s=4000x3000:seed=$1:c0=random:c1=random:n=3,format=rgb24" \
        -f lavfi -i "cellauto=s=4000x3000:rule=$((18 + $1 % 100)):seed=$1,format=rgb24" \
        -filter_complex "[0][1]blend=all_mode=softlight:all_opacity=0.35,noise=alls=18:allf=u" \
        -frames:v 1 -f image2 -c:v ppm "$2.ppm"
    if [ $(($1 % 5)) -eq 0 ]; then
        cjpeg -quality 90 -outfile "$2.upright" "$2.ppm"
        { head -c 2 "$2.upright"; exif_orientation_6; tail -c +3 "$2.upright"; } >"$2"
    else
        cjpeg -quality 90 -outfile "$2" "$2.ppm"
    fi
    rm -f "$2.ppm" "$2.upright"
}

# phone_photo_name DIR INDEX: the name of a photo phone_photos makes.
phone_photo_name() { printf '%s/photo%03d.jpg' "$1" "$2"; }

# phone_photos DIR COUNT [DISTINCT]: COUNT photos in DIR (those already there
# kept), DISTINCT of them (default 30) made and the rest copies of those.
phone_photos() {
    distinct=${3:-30}
    i=1
    while [ $i -le "$2" ]; do
        if [ ! -f "$(phone_photo_name "$1" $i)" ]; then
            if [ $i -le "$distinct" ]; then
                phone_photo $i "$(phone_photo_name "$1" $i)"
            else
                cp "$(phone_photo_name "$1" $(((i - 1) % distinct + 1)))" "$(phone_photo_name "$1" $i)"
            fi
        fi
        i=$((i + 1))
    done
}
