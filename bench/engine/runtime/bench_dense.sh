#!/usr/bin/env bash
# Dense workload: 200 list pages × 150 records, no page rule, gathered by tarvik-cli and by the
# same job as a Scrapy spider, same concurrency (3). Prints records/s of both and the ratio
# (target: at least 8×). Then whole tarvik-cli runs take turns with SQLite's own batched insert
# of the same rows: prints the median rates and the ratio (target: at least 0.4× of SQLite).
# The site is read once before anything is timed. With --profile it also records tarvik-cli
# with perf.
# Usage: bench/engine/runtime/bench_dense.sh [BUILD_DIR] [--profile] [TURNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
BUILD=$(cd "${1:-$root/build-runtime}" && pwd)
profile=${2:-}
turns=${3:-5}
source "$(dirname "$0")/bench_lib.sh"
pages=200
per_page=150
threads=3

make_site $pages $per_page
start_nginx
warm_site $pages
compare_with_scrapy dense $pages 0 $threads 8
# The same rows inserted by SQLite itself into an empty copy of the run's database: bound one by
# one through one prepared statement, a transaction per 256 rows as the workers batch them.
# Prints its seconds.
sqlite_batched() {
    cp "$work/app/data/Task_1.mdb" "$work/batched.mdb"
    sqlite3 "$work/batched.mdb" "delete from data; delete from urls; vacuum;"
    python3 - "$work/app/data/Task_1.mdb" "$work/batched.mdb" <<'PY'
import sqlite3, sys, time
source, target = sys.argv[1], sys.argv[2]
rows = sqlite3.connect(source).execute("select * from data").fetchall()
db = sqlite3.connect(target, isolation_level=None)
db.execute("PRAGMA synchronous = NORMAL")
insert = "insert into data values (" + ",".join("?" * len(rows[0])) + ")"
start = time.monotonic()
for first in range(0, len(rows), 256):
    db.execute("BEGIN IMMEDIATE")
    db.executemany(insert, rows[first:first + 256])
    db.execute("COMMIT")
print(f"{time.monotonic() - start:.4f}")
PY
}
take_turns $pages 0 $threads "$turns" sqlite_batched
report_turns dense $((pages * per_page)) rows tarvik-cli "sqlite batched insert" 0.40
if [[ $profile == --profile ]]; then
    make_task $pages 0 $threads
    perf record -g -o "$work/perf.data" "$cli" --app-dir "$work/app" run 1 2>/dev/null >/dev/null
    for sort in dso sym; do
        perf report -i "$work/perf.data" --no-children --sort $sort --stdio -g none 2>/dev/null |
            grep -v '^#' | grep '%' | head -25
    done
fi
