#!/usr/bin/env bash
# Responsiveness of the desktop program: a task of 3 workers gathers the dense workload (200 list
# pages of 150 records, 30,000 records) from a loopback site under the main window and with
# tarvik-cli; prints records/s of both, the ratio (wanted >= 0.90) and the worst lateness of a
# click and repaint (wanted <= 100 ms) with the phase of the run it falls in. Builds nothing: build the targets tarvik_gui_bench and tarvik-cli
# first. Exits non-zero when a run misses a target.
# Usage: bench/gui/main/bench_window.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "${1:-$root/build}" && pwd)
runs=${2:-2}
bench="$BUILD/bench/gui/main/tarvik_gui_bench"
cli="$BUILD/cli/tarvik-cli"
for program in "$bench" "$cli"; do
    if [[ ! -x "$program" ]]; then
        echo "missing $program: cmake --build $BUILD --target tarvik_gui_bench tarvik-cli" >&2
        exit 2
    fi
done

# The dense workload's site, served by nginx as for bench_dense.sh.
source "$root/engine/runtime/bench_lib.sh"
make_site 200 150 0
start_nginx

status=0
for run in $(seq 1 "$runs"); do
    echo "== run $run of $runs"
    QT_QPA_PLATFORM=offscreen "$bench" "$cli" "$base/list_*.htm" 2>/dev/null | grep -v '^\[' || status=1
done
exit $status
