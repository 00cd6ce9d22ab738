#!/usr/bin/env bash
# The main command: installs what is missing, builds the plugin and its
# renderer, and renders every look of the sample portrait onto one
# labelled contact sheet, out/gallery.png. Extra arguments go to
# lumivex-render (for example --size 160x0 for smaller tiles).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target lumivex-render
mkdir -p out
build/tools/lumivex_render/lumivex-render --gallery samples/astronaut.png out/gallery.png "$@"
echo "The gallery is in $(pwd)/out/gallery.png"
