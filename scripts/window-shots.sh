#!/usr/bin/env bash
# Pictures, under Xvfb at 1024×768 and again at 1.5 times the size, the windows the smaller ways
# go through: the main window with a resumed task, the page source viewer, the data window's
# menu, the save dialogs and the questions about task files and large tasks.
#   scripts/window-shots.sh [OUT_DIR] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/window-shots}
build=${2:-build}
cmake --build "$build" --target tarvik_window_shots tarvik_data -j2
mkdir -p "$out/1x" "$out/1.5x"
xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" \
    "$build/demo/tarvik_window_shots" "$out/1x"
QT_SCALE_FACTOR=1.5 xvfb-run --auto-servernum --server-args="-screen 0 1536x1152x24" \
    "$build/demo/tarvik_window_shots" "$out/1.5x"
