#!/usr/bin/env bash
# Runs the new user's whole way through the main window (category, task with rules, run against a
# loopback site, records, task file saved and opened) on a real X server under Xvfb, keeping a
# picture of the screen at each step. Builds nothing: build the NewUserFlowTest target first.
#   scripts/flow.sh [SHOT_FOLDER] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-/tmp/tarvik-flow}
build=${2:-build-flow}
program="$build/tests/gui/flow/NewUserFlowTest"
if [[ ! -x "$program" ]]; then
    echo "missing $program: cmake --build $build --target NewUserFlowTest" >&2
    exit 1
fi
rm -f "$out"/*.png
mkdir -p "$out"
env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x800x24" "$program" "$(realpath "$out")"
echo "pictures in $out:"
ls "$out"
