#!/usr/bin/env bash
# Walks the editors the way a new user would (category, task with rules, task file saved and
# opened, options, compaction) under Xvfb and saves a picture of every dialog on the way.
#   scripts/flow-editors.sh [OUTPUT_DIR] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-editors/shots}
build=${2:-build-editors}
cmake --build "$build" --target tarvik_editors_shots tarvik_data -j2
mkdir -p "$out"
xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" \
    "$build/demo/tarvik_editors_shots" "$out"
