#!/usr/bin/env bash
# Scaling: the same task over 1,000 and over 100,000 list pages of 10 records (no linked pages).
# Prints the time per page of both (it may grow by at most 10%) and the peak memory of
# tarvik-cli on each (target: under 100 MB on the 100,000-page task).
# Usage: bench/engine/runtime/bench_scaling.sh [BUILD_DIR] [LARGE_PAGES]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
BUILD=$(cd "${1:-$root/build-runtime}" && pwd)
large=${2:-100000}
source "$(dirname "$0")/bench_lib.sh"
small=1000
per_page=10
threads=3

make_site "$large" $per_page 0
start_nginx
results=()
for pages in $small "$large"; do
    make_task "$pages" 0 $threads
    run_tarvik
    ((records == pages * per_page)) || { echo "expected $((pages * per_page)) records, got $records" >&2; exit 1; }
    results+=("$pages $elapsed $peak_kb")
done
python3 - "${results[@]}" <<'PY'
import sys
runs = [run.split() for run in sys.argv[1:]]
per_page = [float(seconds) / int(pages) * 1000 for pages, seconds, _ in runs]
for (pages, seconds, peak), ms in zip(runs, per_page):
    print(f"scaling: {int(pages):,} pages in {float(seconds):.2f} s = {ms:.3f} ms/page, "
          f"peak RSS {int(peak) / 1024:.1f} MB")
print(f"scaling: time per page {int(runs[1][0]):,} vs {int(runs[0][0]):,} pages "
      f"{100 * (per_page[1] / per_page[0] - 1):+.1f}% (limit +10%)")
print(f"scaling: peak RSS on {int(runs[1][0]):,} pages {int(runs[1][2]) / 1024:.1f} MB (limit 100 MB)")
PY
