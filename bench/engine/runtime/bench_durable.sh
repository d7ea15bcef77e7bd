#!/usr/bin/env bash
# Durable commits against a build without them: the dense workload (200 list pages × 150
# records, 3 workers) gathered by turns by this build's tarvik-cli and by BASELINE_BUILD's, so
# that a slow spell of the shared machine falls on both. Prints the median records/s of each and
# their ratio (target: at least 0.8), and how many fsyncs each run made (strace, when present).
# Usage: bench/engine/runtime/bench_durable.sh BUILD BASELINE_BUILD [TURNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
BUILD=$(cd "${1:?build directory}" && pwd)
baseline_build=$(cd "${2:?baseline build directory}" && pwd)
turns=${3:-5}
source "$(dirname "$0")/bench_lib.sh"
pages=200
per_page=150
threads=3
baseline_cli=$baseline_build/cli/tarvik-cli
[[ -x $baseline_cli ]] || { echo "build tarvik-cli in $baseline_build first" >&2; exit 1; }

make_site $pages $per_page 0
start_nginx
warm_site $pages

ours_times=() baseline_times=()
for ((turn = 1; turn <= turns; ++turn)); do
    make_task $pages 0 $threads
    timed "$baseline_cli" --app-dir "$work/app" run 1
    baseline_times+=("$elapsed")
    make_task $pages 0 $threads
    run_tarvik
    ((records == pages * per_page)) || { echo "tarvik-cli stored $records records" >&2; exit 1; }
    ours_times+=("$elapsed")
done
report_turns durable $((pages * per_page)) records "durable commits" "without them" 0.80

if command -v strace >/dev/null; then
    for side in baseline ours; do
        make_task $pages 0 $threads
        binary=$cli
        [[ $side == baseline ]] && binary=$baseline_cli
        strace -f -c -e trace=fsync,fdatasync -o "$work/strace.$side" \
            "$binary" --app-dir "$work/app" run 1 >/dev/null 2>&1
        syncs=$(awk '$NF ~ /^f(data)?sync$/ { n += $4 } END { print n + 0 }' "$work/strace.$side")
        echo "durable: $side run made $syncs fsync/fdatasync calls"
    done
fi
