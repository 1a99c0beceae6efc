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
./build/release/bin/parvane-cli build resources/demo/demo.pvs -o out/demo.swf
echo "Demo show (project resources/demo/demo.pvs) published to $(pwd)/out/demo.swf"
