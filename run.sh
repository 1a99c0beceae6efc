#!/bin/sh
# Installs what the project needs, builds it in Release and runs the main job:
# the demo show.
set -eu
cd "$(dirname "$0")"

./scripts/install-deps.sh
./scripts/install-e2e.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARVANE_TESTS=OFF
cmake --build build/release

mkdir -p out
./build/release/bin/parvane-cli new out/demo.pvs resources/demo/[0-9]*
./build/release/bin/parvane-cli info out/demo.pvs
echo "Demo project written to $(pwd)/out/demo.pvs"
