#!/usr/bin/env bash
# Each page fetched once: 200 list pages of 10 records on a site visited politely
# (Host_Delay_Ms=100, so every request to the host waits its turn) with 3 threads, gathered by
# this build and by a baseline build whose workers fetch every page again after the seeding's
# count (the version before the seeding kept its pages: build that commit in a directory of its
# own). Whole runs of both take turns (3 by default) on the same site; prints their medians, the
# ratio of this build's time to the baseline's (target at most 0.55) and the requests per page
# each made (read from the site's log).
# Usage: bench/engine/runtime/bench_seeding.sh BUILD_DIR BASELINE_BUILD_DIR [TURNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
BUILD=$(cd "${1:-$root/build}" && pwd)
baseline_cli=$(cd "${2:?the baseline build directory}" && pwd)/cli/tarvik-cli
turns=${3:-3}
pages=200
per_page=10
threads=3
delay_ms=100
source "$(dirname "$0")/bench_lib.sh"
[[ -x $baseline_cli ]] || { echo "build tarvik-cli in the baseline directory first" >&2; exit 1; }
ours_cli=$cli

make_site $pages $per_page 0
start_nginx '$uri'

# run_with CLI: a fresh task gathered by that tarvik-cli; sets elapsed, records and requests.
run_with() {
    make_task $pages 0 $threads
    printf 'Host_Delay_Ms=%d\n' $delay_ms >>"$work/app/data/option.ini"
    : >"$work/access.log"
    cli=$1
    run_tarvik
    cli=$ours_cli
    ((records == pages * per_page)) || { echo "$1 stored $records records" >&2; exit 1; }
    requests=$(wc -l <"$work/access.log")
}

ours_times=() baseline_times=()
for ((turn = 1; turn <= turns; ++turn)); do
    run_with "$ours_cli"
    ours_times+=("$elapsed") ours_requests=$requests
    run_with "$baseline_cli"
    baseline_times+=("$elapsed") baseline_requests=$requests
done
python3 - "$pages" "$ours_requests" "$baseline_requests" "${ours_times[*]}" "${baseline_times[*]}" <<'PY'
import statistics, sys
pages, ours_requests, baseline_requests = map(int, sys.argv[1:4])
ours_times = [float(t) for t in sys.argv[4].split()]
baseline_times = [float(t) for t in sys.argv[5].split()]
ours, baseline = statistics.median(ours_times), statistics.median(baseline_times)
turns = " ".join(f"{o / b:.2f}" for o, b in zip(ours_times, baseline_times))
print(f"seeding: baseline {pages} pages in {baseline:.2f} s, {baseline_requests / pages:.2f} requests per page (median of {len(baseline_times)})")
print(f"seeding: this build {pages} pages in {ours:.2f} s, {ours_requests / pages:.2f} requests per page (median of {len(ours_times)})")
print(f"seeding: this build / baseline {ours / baseline:.2f} of the time (target at most 0.55; turn by turn {turns})")
PY
