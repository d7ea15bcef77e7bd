#!/usr/bin/env bash
# Detail workload: 1,000 list pages × 20 records, each record with a page rule to its detail
# page, gathered by tarvik-cli and by the same job as a Scrapy spider, same site, same fields,
# same concurrency (3). Prints records/s of both and the ratio (target: at least 5×).
# Usage: bench/engine/runtime/bench_detail.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
BUILD=$(cd "${1:-$root/build-runtime}" && pwd)
source "$(dirname "$0")/bench_lib.sh"
pages=1000
per_page=20
threads=3

make_site $pages $per_page
start_nginx
make_task $pages 1 $threads
run_tarvik
ours_time=$elapsed ours_records=$records
run_scrapy $pages 1 $threads
theirs_time=$elapsed theirs_records=$records
python3 - "$ours_records" "$ours_time" "$theirs_records" "$theirs_time" <<'PY'
import sys
ours_n, ours_t, theirs_n, theirs_t = int(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
ours, theirs = ours_n / ours_t, theirs_n / theirs_t
print(f"detail: tarvik-cli {ours_n} records in {ours_t:.2f} s = {ours:.0f} records/s")
print(f"detail: scrapy     {theirs_n} records in {theirs_t:.2f} s = {theirs:.0f} records/s")
print(f"detail: ratio {ours / theirs:.2f} (target 5.00)")
PY
