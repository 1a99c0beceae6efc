#!/bin/sh
# A whole show made and built from the command line alone, as a person would
# script it: a project from two pictures, the show's and the slides'
# properties set by their keys, then the movie.
# usage: scripted-show.sh PARVANE-CLI PROJECT.pvs FIRST.png SECOND.png MOVIE.swf
set -eu
cli=$1 project=$2 first=$3 second=$4 movie=$5

"$cli" new "$project" --force --stage 240x180 "$first" "$second"

# The stage: a dark blue background round the pictures, a bare strip below
# them for the navigator's buttons on a yellow plate.
"$cli" set "$project" FramePerSecond=12 BackColor=#2040C0 \
    LeftMargin=10 TopMargin=10 RightMargin=10 BottomMargin=40 \
    NavigatorStyle=ButtonsOnly NavigatorButtons=PrevNext NavigatorAlign=BottomRight \
    NavAlpha=100 NavBackColor=Yellow

# Every slide: a short hold, a large opaque white title.
"$cli" set "$project" --all-slides IntervalFrames=4 TransitionFrames=4 \
    'TitleFont=Arial,20,bold,White' 'TitleAlpha (%)=100'

"$cli" set "$project" --slide 1 TitleText=Harbour TransitionEffect=None
"$cli" set "$project" --slide 2 TitleText=Mole 'TransitionEffect=Slide from left'

"$cli" build "$project" -o "$movie" -q
