#!/bin/sh
# Installs what the project needs, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test in parallel, after checking
# the layout of the code.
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
ctest --test-dir build/asan --output-on-failure -j "$(nproc)"
