#!/usr/bin/env bash
# tarvik-cli of one build against tarvik-cli of another (an earlier commit built in a directory
# of its own), on the dense workload (200 list pages × 150 records, no page rule) and the detail
# workload (1,000 list pages × 20 records, each with a page rule to its detail page), both with
# 3 threads: whole runs of the two take turns, so that a slow spell of the shared machine falls
# on both. Prints the median records/s of both and the rate of BUILD_DIR as a share of the
# baseline's (target: at least 0.95).
# Usage: bench/engine/runtime/bench_against.sh BUILD_DIR BASELINE_BUILD_DIR [TURNS]
set -euo pipefail
BUILD=$(cd "$1" && pwd)
baseline_cli=$(cd "$2" && pwd)/cli/tarvik-cli
[[ -x $baseline_cli ]] || { echo "build tarvik-cli in $2 first" >&2; exit 1; }
turns=${3:-5}
source "$(dirname "$0")/bench_lib.sh"
threads=3

# The baseline's run of the task make_task made afresh; prints its seconds.
baseline_run() {
    make_task "$pages" "$detail" $threads
    timed "$baseline_cli" --app-dir "$work/app" run 1
    local stored
    stored=$(sqlite3 "$work/app/data/Task_1.mdb" "select count(*) from data")
    ((stored == ours_records)) || { echo "the baseline stored $stored records" >&2; exit 1; }
    echo "$elapsed"
}

# workload NAME PAGES RECORDS DETAIL(0|1)
workload() {
    pages=$2 detail=$4
    rm -rf "$work/www"/*
    make_site "$pages" "$3" "$detail"
    make_task "$pages" "$detail" $threads
    run_tarvik # untimed: reads the site once and gives the record count every run must store
    ours_records=$records
    take_turns "$pages" "$detail" $threads "$turns" baseline_run
    report_turns "$1" "$ours_records" records "tarvik-cli" "baseline tarvik-cli" 0.95
}

start_nginx
workload dense 200 150 0
workload detail 1000 20 1
