#!/usr/bin/env bash
# Detail workload: 1,000 list pages × 20 records, each record with a page rule to its detail
# page, gathered by tarvik-cli and by the same job as a Scrapy spider, same site, same fields,
# same concurrency (3). Prints records/s of both and the ratio (target: at least 5×). Then the
# fetcher alone (bench_fetch_list) fetches the same list and detail pages with the same threads:
# prints the pages/s of both and tarvik-cli's share of the fetcher's rate (target: at least 0.8).
# Usage: bench/engine/runtime/bench_detail.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
BUILD=$(cd "${1:-$root/build-runtime}" && pwd)
fetch_list=$BUILD/bench/engine/fetch/bench_fetch_list
[[ -x $fetch_list ]] || { echo "build bench_fetch_list in $BUILD first" >&2; exit 1; }
source "$(dirname "$0")/bench_lib.sh"
pages=1000
per_page=20
threads=3

make_site $pages $per_page
start_nginx
compare_with_scrapy detail $pages 1 $threads 5
# Every page the run visits once: the list pages and the detail pages of their records.
python3 - "$base" $pages $per_page >"$work/pages.txt" <<'PY'
import sys
base, pages, records = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for i in range(1, pages + 1):
    print(f"{base}/list_{i}.htm")
    for j in range(1, records + 1):
        print(f"{base}/d/{i}_{j}.htm")
PY
read -r fetched fetch_time failures < <("$fetch_list" "$work/pages.txt" $threads)
python3 - "$fetched" "$fetch_time" "$ours_time" "$ours_records" <<'PY'
import sys
fetched, fetch_time, ours_time, ours_records = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
ours, alone = fetched / ours_time, fetched / fetch_time
print(f"detail: fetcher alone {fetched} pages in {fetch_time:.2f} s = {alone:.0f} pages/s")
print(f"detail: tarvik-cli    {fetched} pages ({ours_records} records) in {ours_time:.2f} s = {ours:.0f} pages/s")
print(f"detail: tarvik-cli / fetcher alone {ours / alone:.2f} (target 0.80)")
PY
