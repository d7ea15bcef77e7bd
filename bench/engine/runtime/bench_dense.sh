#!/usr/bin/env bash
# Dense workload: 200 list pages × 150 records, no page rule, gathered by tarvik-cli and by the
# same job as a Scrapy spider, same concurrency (3). Prints records/s of both and the ratio
# (target: at least 1.5×). With --profile it also records tarvik-cli with perf.
# Usage: bench/engine/runtime/bench_dense.sh [BUILD_DIR] [--profile]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
BUILD=$(cd "${1:-$root/build-runtime}" && pwd)
profile=${2:-}
source "$(dirname "$0")/bench_lib.sh"
pages=200
per_page=150
threads=3

make_site $pages $per_page
start_nginx
compare_with_scrapy dense $pages 0 $threads 1.5
if [[ $profile == --profile ]]; then
    make_task $pages 0 $threads
    perf record -g -o "$work/perf.data" "$cli" --app-dir "$work/app" run 1 2>/dev/null >/dev/null
    for sort in dso sym; do
        perf report -i "$work/perf.data" --no-children --sort $sort --stdio -g none 2>/dev/null |
            grep -v '^#' | grep '%' | head -25
    done
fi
