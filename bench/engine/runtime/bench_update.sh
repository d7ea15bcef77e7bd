#!/usr/bin/env bash
# Update workload: the dense site (200 list pages × 150 records, no page rule) gathered once by a
# first run into an empty task, and once by "run --update" into a task that already holds
# 1,000,000 other records under the same key field, so that every record of the site is new and
# each costs one look-up in the key index besides its insertion. Prints records/s of both and
# the update's extra time (target: at most 20 %). The key index is made beforehand, as the first
# update of a task makes it once. Each is measured in several rounds, taking turns, and the best
# time of each counts.
# Usage: bench/engine/runtime/bench_update.sh [BUILD_DIR] [STORED]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
BUILD=$(cd "${1:-$root/build}" && pwd)
stored=${2:-1000000}
source "$(dirname "$0")/bench_lib.sh"
pages=200
per_page=150
threads=3

rounds=3

make_site $pages $per_page
start_nginx
best_first=999999 best_update=999999
for ((round = 1; round <= rounds; ++round)); do
    make_task $pages 0 $threads
    sqlite3 "$work/app/data/main.mdb" "update rules set rType = 3 where rName = '标题'"
    run_tarvik
    first_records=$records
    best_first=$(python3 -c "print(min($best_first, $elapsed))")
    if ((round == 1)); then
        # The task's result database with other records of earlier runs instead of these.
        cp "$work/app/data/Task_1.mdb" "$work/stored.mdb"
        sqlite3 "$work/stored.mdb" >/dev/null <<SQL
PRAGMA journal_mode = DELETE;
DELETE FROM data;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $stored)
INSERT INTO data (标题1, 数值2, 搜集时间3) SELECT 'K' || i, i, '2026/1/1 0:00:00' FROM n;
CREATE INDEX known_标题1 ON data (标题1);
PRAGMA journal_mode = WAL;
SQL
    fi
    rm -f "$work/app/data/Task_1.mdb"*
    cp "$work/stored.mdb" "$work/app/data/Task_1.mdb"
    timed "$cli" --app-dir "$work/app" run 1 --update
    best_update=$(python3 -c "print(min($best_update, $elapsed))")
    update_records=$(($(sqlite3 "$work/app/data/Task_1.mdb" "select count(*) from data") - stored))
done

python3 - "$first_records" "$best_first" "$update_records" "$best_update" "$stored" "$rounds" <<'PY'
import sys
first_n, first_t, update_n, update_t, stored, rounds = (int(sys.argv[1]), float(sys.argv[2]),
                                                        int(sys.argv[3]), float(sys.argv[4]),
                                                        int(sys.argv[5]), int(sys.argv[6]))
print(f"update: best of {rounds} rounds each")
print(f"update: first run  {first_n} records in {first_t:.2f} s = {first_n / first_t:.0f} records/s")
print(f"update: update run {update_n} new records over {stored} stored in {update_t:.2f} s"
      f" = {update_n / update_t:.0f} records/s")
extra = (first_n / first_t) / (update_n / update_t) - 1
print(f"update: duplicate check costs {extra * 100:+.1f} % (target at most +20 %)")
if update_n != first_n:
    sys.exit(f"the update stored {update_n} records, the first run {first_n}")
PY
