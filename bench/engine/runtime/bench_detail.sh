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
compare_with_scrapy detail $pages 1 $threads 5
