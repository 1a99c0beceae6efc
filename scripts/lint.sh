#!/bin/sh
# Checks that every C++ file of ours is laid out as .clang-format says, so the
# layout never drifts and no change carries a reformatting of other lines.
# `scripts/lint.sh --fix` lays the files out instead.
set -eu
cd "$(dirname "$0")/.."

files=$(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
    echo "$files" | xargs clang-format -i
    exit 0
fi
echo "$files" | xargs clang-format --dry-run --Werror
