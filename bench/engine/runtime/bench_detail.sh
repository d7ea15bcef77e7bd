#!/usr/bin/env bash
# Detail workload: 1,000 list pages × 20 records, each record with a page rule to its detail
# page, gathered by tarvik-cli and by the same job as a Scrapy spider, same site, same fields,
# same concurrency (3). Prints records/s of both and the ratio (target: at least 5×). Then the
# fetcher alone (bench_fetch_list) fetches the same list and detail pages with the same threads,
# in turns with a whole tarvik-cli run: prints the median pages/s of both and tarvik-cli's share
# of the fetcher's rate (target: at least 0.8). tarvik-cli is timed from its launch to its exit,
# the fetcher by itself from its first thread to its last join; the same figures follow with the
# fetcher timed as tarvik-cli is, from its launch to its exit.
# The site is read once before anything is timed, so that the first timed run does not pay for
# the server's first opening of every page; the turns alternate, so that a slow spell of the
# shared machine falls on both.
# Usage: bench/engine/runtime/bench_detail.sh [BUILD_DIR] [TURNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
BUILD=$(cd "${1:-$root/build-runtime}" && pwd)
fetch_list=$BUILD/bench/engine/fetch/bench_fetch_list
[[ -x $fetch_list ]] || { echo "build bench_fetch_list in $BUILD first" >&2; exit 1; }
source "$(dirname "$0")/bench_lib.sh"
turns=${2:-5}
pages=1000
per_page=20
threads=3

make_site $pages $per_page
start_nginx
# Every page the run visits once: the list pages and the detail pages of their records.
python3 - "$base" $pages $per_page >"$work/pages.txt" <<'PY'
import sys
base, pages, records = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for i in range(1, pages + 1):
    print(f"{base}/list_{i}.htm")
    for j in range(1, records + 1):
        print(f"{base}/d/{i}_{j}.htm")
PY
"$fetch_list" "$work/pages.txt" $threads >/dev/null # the warming read, not timed
compare_with_scrapy detail $pages 1 $threads 5
# The fetcher alone over the same pages: prints the seconds it timed itself, and keeps the seconds
# from its launch to its exit in whole_times.txt.
fetch_alone() {
    local fetched seconds failures
    timed --output "$work/fetched.txt" "$fetch_list" "$work/pages.txt" $threads
    read -r fetched seconds failures <"$work/fetched.txt"
    echo "$elapsed" >>"$work/whole_times.txt"
    echo "$seconds"
}
rm -f "$work/whole_times.txt"
take_turns $pages 1 $threads "$turns" fetch_alone
report_turns detail $((pages * (per_page + 1))) pages tarvik-cli "fetcher alone" 0.80
mapfile -t baseline_times <"$work/whole_times.txt"
report_turns detail $((pages * (per_page + 1))) pages tarvik-cli \
    "fetcher alone (launch to exit)" 0.80
