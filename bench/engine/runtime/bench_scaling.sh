#!/usr/bin/env bash
# Scaling: the same task over 1,000 and over 10,000 list pages of 10 records. Prints the time
# per page of both (it may grow by at most 10%) and the peak memory of tarvik-cli run on the
# 10,000-page task (target: under 100 MB).
# Usage: bench/engine/runtime/bench_scaling.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
BUILD=$(cd "${1:-$root/build-runtime}" && pwd)
source "$(dirname "$0")/bench_lib.sh"
per_page=10
threads=3

make_site 10000 $per_page
start_nginx
results=()
for pages in 1000 10000; do
    make_task $pages 0 $threads
    run_tarvik
    ((records == pages * per_page)) || { echo "expected $((pages * per_page)) records, got $records" >&2; exit 1; }
    results+=("$pages $elapsed $peak_kb")
done
python3 - "${results[@]}" <<'PY'
import sys
small = sys.argv[1].split()
large = sys.argv[2].split()
per_small = float(small[1]) / int(small[0]) * 1000
per_large = float(large[1]) / int(large[0]) * 1000
print(f"scaling: {small[0]} pages in {float(small[1]):.2f} s = {per_small:.3f} ms/page")
print(f"scaling: {large[0]} pages in {float(large[1]):.2f} s = {per_large:.3f} ms/page")
print(f"scaling: growth {100 * (per_large / per_small - 1):+.1f}% (limit +10%)")
print(f"scaling: peak RSS on {large[0]} pages {int(large[2]) / 1024:.1f} MB (limit 100 MB)")
PY
