#!/usr/bin/env bash
# Export of a task's records with tarvik-cli against sqlite3 -csv on the same file, in the same
# run: seconds and peak memory of each; the CSV rate ratio is wanted >= 0.5. JSON lines and Excel
# are timed as well, and the peak memory at two sizes shows that it stays flat.
# Builds nothing: build tarvik-cli and tarvik_browser_bench first.
# Usage: bench/gui/data_tools/bench_export.sh [BUILD_DIR] [RECORDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
BUILD=$(cd "${1:-$root/build}" && pwd)
records=${2:-1000000}
cli="$BUILD/cli/tarvik-cli"
maker="$BUILD/bench/gui/data_tools/tarvik_browser_bench"
for program in "$cli" "$maker"; do
    [[ -x "$program" ]] || { echo "missing $program" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

# "seconds peak-KiB" of a command whose output goes to a file.
measure() {
    local out=$1
    shift
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" > "$out"
    cat "$work/time"
}

small=$((records / 10))
for n in "$small" "$records"; do
    mkdir -p "$work/$n/data"
    "$maker" --make "$work/$n/data/Task_1.mdb" "$n" 2>/dev/null
done

echo "export of $records records ($(du -m "$work/$records/data/Task_1.mdb" | cut -f1) MB database)"
read -r base_s base_kb < <(measure "$work/sqlite.csv" sqlite3 -csv -header \
    "$work/$records/data/Task_1.mdb" "select * from data order by ID")
printf "  %-34s %7.2f s %8d KiB\n" "sqlite3 -csv" "$base_s" "$base_kb"
status=0
for format in csv jsonl xlsx; do
    read -r s kb < <(measure /dev/null "$cli" --app-dir "$work/$records" export 1 \
        --format "$format" --output "$work/out.$format")
    read -r _ small_kb < <(measure /dev/null "$cli" --app-dir "$work/$small" export 1 \
        --format "$format" --output "$work/small.$format")
    printf "  %-34s %7.2f s %8d KiB (%d KiB at %d records)\n" "tarvik-cli export --format $format" \
        "$s" "$kb" "$small_kb" "$small"
    if [[ $format == csv ]]; then
        ratio=$(awk -v a="$base_s" -v b="$s" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
        echo "  CSV rate against sqlite3 -csv: ${ratio}x (wanted >= 0.50)"
        awk -v r="$ratio" 'BEGIN { exit !(r >= 0.5) }' || status=1
    fi
done
# The same rows, read as CSV (sqlite3 quotes more fields than it must), the byte order mark aside.
if python3 - "$work/out.csv" "$work/sqlite.csv" <<'PY'
import csv, sys
with open(sys.argv[1], encoding="utf-8-sig", newline="") as a, \
     open(sys.argv[2], encoding="utf-8", newline="") as b:
    sys.exit(0 if all(x == y for x, y in zip(csv.reader(a), csv.reader(b))) and
             sum(1 for _ in open(sys.argv[1], "rb")) == sum(1 for _ in open(sys.argv[2], "rb"))
             else 1)
PY
then
    echo "  the CSV holds the same rows as sqlite3's"
else
    echo "  the CSV differs from sqlite3's"
    status=1
fi
exit $status
