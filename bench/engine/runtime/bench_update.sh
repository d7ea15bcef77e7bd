#!/usr/bin/env bash
# Update workload: the dense site (200 list pages × 150 records, no page rule) gathered once by a
# first run into an empty task, and by "run --update" into a task that already holds 1,000,000
# records under the same key field, in two cases:
#   new:   the stored records are all others, so every record of the site is new and costs one
#          look-up in the key index besides its insertion and the index's upkeep (the worst case);
#   known: the stored records include the site's, so every record is found and skipped (what an
#          update of a site that has not changed costs).
# Prints records/s of each and the update's extra time over the first run (target: at most
# 20 %). The key index is made beforehand, as the first update of a task makes it once. Each is
# measured in several rounds, taking turns, and the best time of each counts.
# Usage: bench/engine/runtime/bench_update.sh [BUILD_DIR] [STORED]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
BUILD=$(cd "${1:-$root/build}" && pwd)
stored_total=${2:-1000000}
source "$(dirname "$0")/bench_lib.sh"
pages=200
per_page=150
threads=3

rounds=3

make_site $pages $per_page
start_nginx
best_first=999999 best_new=999999 best_known=999999
# update_into FILE: an update run into a copy of FILE; sets elapsed and added (rows it stored).
update_into() {
    rm -f "$work/app/data/Task_1.mdb"*
    cp "$1" "$work/app/data/Task_1.mdb"
    # The copy's pages are written out first, so that no run pays for the copying.
    sync "$work/app/data/Task_1.mdb"
    local before
    before=$(sqlite3 "$work/app/data/Task_1.mdb" "select count(*) from data")
    timed "$cli" --app-dir "$work/app" run 1 --update
    added=$(($(sqlite3 "$work/app/data/Task_1.mdb" "select count(*) from data") - before))
}
for ((round = 1; round <= rounds; ++round)); do
    make_task $pages 0 $threads
    sqlite3 "$work/app/data/main.mdb" "update rules set rType = 3 where rName = '标题'"
    run_tarvik
    first_records=$records
    best_first=$(python3 -c "print(min($best_first, $elapsed))")
    if ((round == 1)); then
        # The task's result database with other records of earlier runs instead of these.
        cp "$work/app/data/Task_1.mdb" "$work/first.mdb"
        cp "$work/first.mdb" "$work/new.mdb"
        sqlite3 "$work/new.mdb" >/dev/null <<SQL
PRAGMA journal_mode = DELETE;
DELETE FROM data;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $stored_total)
INSERT INTO data (标题1, 数值2, 搜集时间3) SELECT 'K' || i, i, '2026/1/1 0:00:00' FROM n;
CREATE INDEX known_标题1 ON data (标题1);
PRAGMA journal_mode = WAL;
SQL
        # The same with the site's own records among them, stored last as a site's are.
        cp "$work/new.mdb" "$work/known.mdb"
        sqlite3 "$work/known.mdb" >/dev/null <<SQL
ATTACH '$work/first.mdb' AS first;
DELETE FROM data WHERE ID > $stored_total - $first_records;
INSERT INTO data (标题1, 数值2, 搜集时间3) SELECT 标题1, 数值2, 搜集时间3 FROM first.data;
SQL
    fi
    update_into "$work/new.mdb"
    best_new=$(python3 -c "print(min($best_new, $elapsed))")
    new_records=$added
    update_into "$work/known.mdb"
    best_known=$(python3 -c "print(min($best_known, $elapsed))")
    known_added=$added
done

python3 - "$first_records" "$best_first" "$new_records" "$best_new" "$known_added" \
    "$best_known" "$stored_total" "$rounds" <<'PY'
import sys
first_n, new_n, known_added, stored, rounds = (int(sys.argv[i]) for i in (1, 3, 5, 7, 8))
first_t, new_t, known_t = (float(sys.argv[i]) for i in (2, 4, 6))
print(f"update: best of {rounds} rounds each, {stored} records stored before each update")
print(f"update: first run        {first_n} records in {first_t:.2f} s = {first_n / first_t:.0f} records/s")
for case, took in (("all new  ", new_t), ("all known", known_t)):
    extra = took / first_t - 1
    print(f"update: update, {case} {first_n} records in {took:.2f} s = {first_n / took:.0f} records/s,"
          f" duplicate check costs {extra * 100:+.1f} % (target at most +20 %)")
if new_n != first_n:
    sys.exit(f"the update of new records stored {new_n} records, the first run {first_n}")
if known_added != 0:
    sys.exit(f"the update of known records stored {known_added} records again")
PY
