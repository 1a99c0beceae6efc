#!/bin/sh
# Installs what the project needs, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test in parallel, after checking
# the layout of the code; the names of the code are checked beside the tests.
set -eu
cd "$(dirname "$0")"

./scripts/install-deps.sh
./scripts/install-e2e.sh
./scripts/lint.sh
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPARVANE_SANITIZE=ON
cmake --build build/asan

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
# The naming check parses every file again, minutes of CPU: it runs while the
# tests wait on players, browsers and timers, and its list follows theirs.
./scripts/lint.sh --names build/asan 2>build/asan/lint-names.log &
names=$!
status=0
ctest --test-dir build/asan --output-on-failure -j "$(nproc)" || status=$?
if ! wait $names; then
    cat build/asan/lint-names.log >&2
    status=1
fi
exit $status
