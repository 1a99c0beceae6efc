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
