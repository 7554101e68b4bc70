#!/usr/bin/env bash
# Configures and builds into build/; the program and its resources end up in build/bin/.
# With target names (e.g. "choir"), builds only those and what they need; without, everything.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build build --parallel "$(nproc)" "${targets[@]}"
