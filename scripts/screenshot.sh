#!/usr/bin/env bash
# Starts the desktop program under Xvfb on a demo installation (categories, tasks, one already
# gathered, served by a loopback site), starts a task and saves a screenshot while it runs.
#   scripts/screenshot.sh [OUTPUT.png] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshot-main.png}
build=${2:-build-gui}
if [[ ! -x "$build/demo/tarvik_demo_shot" ]]; then
    cmake --build "$build" --target tarvik_demo_shot tarvik_data -j2
fi
mkdir -p "$(dirname "$out")"
xvfb-run --auto-servernum --server-args="-screen 0 1024x700x24" \
    "$build/demo/tarvik_demo_shot" "$out"
echo "saved $out"
