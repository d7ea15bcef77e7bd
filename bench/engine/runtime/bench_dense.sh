#!/usr/bin/env bash
# Dense workload: 200 list pages × 150 records, no page rule, gathered by tarvik-cli and by the
# same job as a Scrapy spider, same concurrency (3). Prints records/s of both and the ratio
# (target: at least 8×), and SQLite's own batched insert of the same rows (target: at least 0.4×
# of it). With --profile it also records tarvik-cli with perf.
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
compare_with_scrapy dense $pages 0 $threads 8
# The same rows inserted by SQLite itself into an empty copy of the database: bound one by one
# through one prepared statement, a transaction per 256 rows as the workers batch them.
cp "$work/app/data/Task_1.mdb" "$work/batched.mdb"
sqlite3 "$work/batched.mdb" "delete from data; delete from urls; vacuum;"
python3 - "$work/app/data/Task_1.mdb" "$work/batched.mdb" "$ours_records" "$ours_time" <<'PY'
import sqlite3, sys, time
source, target, ours_n, ours_t = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
rows = sqlite3.connect(source).execute("select * from data").fetchall()
db = sqlite3.connect(target, isolation_level=None)
db.execute("PRAGMA synchronous = NORMAL")
insert = "insert into data values (" + ",".join("?" * len(rows[0])) + ")"
start = time.monotonic()
for first in range(0, len(rows), 256):
    db.execute("BEGIN IMMEDIATE")
    db.executemany(insert, rows[first:first + 256])
    db.execute("COMMIT")
took = time.monotonic() - start
sqlite_rate, ours = len(rows) / took, ours_n / ours_t
print(f"dense: sqlite batched insert {len(rows)} rows in {took:.3f} s = {sqlite_rate:.0f} rows/s")
print(f"dense: tarvik-cli / sqlite {ours / sqlite_rate:.2f} (target 0.40)")
PY
if [[ $profile == --profile ]]; then
    make_task $pages 0 $threads
    perf record -g -o "$work/perf.data" "$cli" --app-dir "$work/app" run 1 2>/dev/null >/dev/null
    for sort in dso sym; do
        perf report -i "$work/perf.data" --no-children --sort $sort --stdio -g none 2>/dev/null |
            grep -v '^#' | grep '%' | head -25
    done
fi
