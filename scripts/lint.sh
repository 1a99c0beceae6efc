#!/bin/sh
# Checks the C++ files of ours against the rules written in .clang-format (layout)
# and .clang-tidy (names), so neither drifts and no change carries a reformatting
# or a renaming of other lines.
#   scripts/lint.sh                 the layout (seconds; test.sh runs it first)
#   scripts/lint.sh --names BUILD   the names, parsing every file with the compile
#                                   database of the configured build folder BUILD
#                                   (minutes of CPU; test.sh runs it beside the tests)
#   scripts/lint.sh --fix [BUILD]   lays the files out; given BUILD, first renames
#                                   what breaks the naming rule wherever it is used
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

mode=${1:-}
build=${2:-}
if [ "$mode$build" != "" ] && [ "$mode$build" != "--fix" ] && [ ! -f "$build/compile_commands.json" ]; then
    echo "lint: $mode needs a configured build folder (cmake -S . -B BUILD), got '$build'" >&2
    exit 2
fi
jobs=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A header seen through the build folder's include/<folder>/<folder> link is named
# by its place in the tree, so each finding and each edit has one name.
tree_paths() {
    sed -E "s|[^ \"']*/include/([a-z]+)/\\1/|$root/src/\\1/|g"
}

# clang-tidy spells a new name by re-casing each word of the old one (kRGB15
# becomes KRgB15). A new name keeps the old spelling instead and changes only
# its first letter's case; a constant loses its k prefix (kRGB15 becomes RGB15);
# a member kept apart from its accessor by a trailing underscore takes the F
# prefix (TagCode_ beside TagCode() becomes FTagCode).
respell() {
    python3 -c '
import re, sys
old = kind = None
for line in sys.stdin:
    m = re.search(r"Message: +.invalid case style for ([\w ]+) \x27+(\w+)\x27", line)
    if m:
        kind, old = m.group(1), m.group(2)
    r = re.match(r"( +ReplacementText: +)(\w+)$", line)
    if r and old:
        new = r.group(2)
        if kind == "member" and old.endswith("_"):
            new = "F" + old[:-1]
        elif re.match(r"k[A-Z]", old) and new[0].isupper():
            new = old[1:]
        elif "_" not in old:
            new = new[0] + old[1:]
        line = r.group(1) + new + "\n"
    sys.stdout.write(line)
'
}

case "$mode" in
--names)
    # Every .cpp file of ours, in parallel; the headers come with them. A file that
    # does not parse is a finding of its own.
    git ls-files -z '*.cpp' |
        xargs -0 -P "$jobs" -n 4 clang-tidy -p "$build" --quiet >"$work/findings" 2>&1 || true
    grep -E ': (warning|error): ' "$work/findings" | tree_paths | sed "s|^$root/||" | sort -u >"$work/list"
    if [ -s "$work/list" ]; then
        echo "lint: these names break the naming rule of .clang-tidy (scripts/lint.sh --fix $build renames them):" >&2
        cat "$work/list" >&2
        exit 1
    fi
    ;;
--fix)
    if [ -n "$build" ]; then
        mkdir "$work/fixes"
        git ls-files -z '*.cpp' |
            xargs -0 -P "$jobs" -I{} sh -c 'clang-tidy -p "$1" --quiet --export-fixes="$2/$(echo "$3" | tr / _).yaml" "$3" >/dev/null 2>&1 || true' \
                sh "$build" "$work/fixes" {}
        for f in "$work"/fixes/*.yaml; do
            [ -e "$f" ] || continue
            tree_paths <"$f" | respell >"$f.tmp" && mv "$f.tmp" "$f"
        done
        clang-apply-replacements "$work/fixes"
    fi
    git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i
    ;;
"")
    git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
    ;;
*)
    echo "usage: scripts/lint.sh [--names BUILD | --fix [BUILD]]" >&2
    exit 2
    ;;
esac
