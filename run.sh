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
# The page carries the web player beside it, so it plays in today's browsers,
# opened from the folder (its offline/ data) or served over HTTP (e.g.
# python3 -m http.server -d out).
./build/release/bin/parvane-cli publish resources/demo/demo.pvs -q \
  --html out/demo.htm --title "Parvane demo" --web-player
echo "Demo show (project resources/demo/demo.pvs) published to $(pwd)/out/demo.htm and demo.swf;"
echo "open file://$(pwd)/out/demo.htm in a browser"
