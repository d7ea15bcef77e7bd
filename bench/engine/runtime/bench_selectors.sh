#!/usr/bin/env bash
# The dense workload (200 list pages × 150 records, no page rule, concurrency 3) gathered by
# tarvik-cli with marker rules and with the same fields cut by CSS selector rules under a record
# selector, whole runs taking turns: prints the median rates and the selector rules' share of the
# marker rules' rate (target: at least 0.5×). Every run must store every record.
# Usage: bench/engine/runtime/bench_selectors.sh [BUILD_DIR] [TURNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
BUILD=$(cd "${1:-$root/build}" && pwd)
turns=${2:-5}
source "$(dirname "$0")/bench_lib.sh"
pages=200
per_page=150
threads=3

make_site $pages $per_page 0
start_nginx
warm_site $pages
# The dense task's two fields by selector: each <li> is a record, its <b> and <span> the values.
selector_task() {
    make_task $pages 0 $threads
    sqlite3 "$work/app/data/main.mdb" "
        update rules set rlSelType = 1, rlSelector = 'b::text' where tid = 1 and rName = '标题';
        update rules set rlSelType = 1, rlSelector = 'span::text' where tid = 1 and rName = '数值';
        insert into taskopts(tid, name, value) values (1, 'record_sel_type', '1');
        insert into taskopts(tid, name, value) values (1, 'record_selector', 'li');"
}
# One whole run of the selector task; prints its seconds.
selector_run() {
    selector_task
    run_tarvik
    ((records == ours_records)) || { echo "the selector rules stored $records records" >&2; exit 1; }
    echo "$elapsed"
}
make_task $pages 0 $threads
run_tarvik
ours_records=$records
((ours_records == pages * per_page)) || { echo "the marker rules stored $records records" >&2; exit 1; }
take_turns $pages 0 $threads "$turns" selector_run
report_turns selectors $((pages * per_page)) records "marker rules" "selector rules" 0.50 baseline
