#!/usr/bin/env bash
# What tasks that are not running cost the desktop program: with 0, 1,000 and 5,000 tasks (one
# rule and a result database of 100 records each) in a scratch installation, the program starts
# under QT_QPA_PLATFORM=offscreen and is watched from outside until it is idle (its processor
# time stands still for QUIET_MS); prints the wall time to idle, the processor time spent and the
# resident memory then, for a first start (the figures of every result database read and kept in
# data/main.mdb) and a second one, and the memory per task over the installation with none.
# With a BASELINE_BUILD_DIR (an earlier commit built in a directory of its own) its program
# starts on the same installations, the two taking turns, so that a busy spell of the shared
# machine falls on both.
# Targets: a second start with 5,000 tasks idle within 1 s; at most 8 KB more memory per task.
# Builds nothing: build the target tarvik first. Exits non-zero when our build misses a target.
# Usage: bench/gui/main/bench_idle.sh BUILD_DIR [BASELINE_BUILD_DIR] [TURNS]
set -euo pipefail
BUILD=$(cd "$1" && pwd)
BASELINE=${2:+$(cd "$2" && pwd)}
turns=${3:-3}
ours=$BUILD/gui/main/tarvik
[[ -x $ours ]] || { echo "build tarvik in $BUILD first: cmake --build $BUILD --target tarvik" >&2; exit 2; }
if [[ -n $BASELINE ]]; then
    baseline=$BASELINE/gui/main/tarvik
    [[ -x $baseline ]] || { echo "build tarvik in $BASELINE first" >&2; exit 2; }
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUIET_MS=${QUIET_MS:-400}

# install DIR TASKS: a fresh installation of the build's data with TASKS tasks, each with a
# result database copied from one made here (100 records, progress 75 %).
install() {
    local dir=$1 tasks=$2
    rm -rf "$dir"
    mkdir -p "$dir/data"
    cp "$BUILD"/data/main.mdb "$BUILD"/data/empty_db.mdb "$BUILD"/data/task_mb.tsk_ "$dir/data/"
    ((tasks > 0)) || return 0
    sqlite3 "$dir/data/main.mdb" "
        with recursive n(i) as (select 1 union all select i + 1 from n where i < $tasks)
        insert into tasklib(id, name, info, dUrl, dUrlb, dUrle, charset, bFull, fDate)
            select i, '任务' || i, '说明' || i, 'http://127.0.0.1:9/list_*.htm', '1', '10', 0, 0, ''
            from n;
        insert into rules(tid, fid, rType, rName, rlBegin, rlEnd)
            select id, 0, 0, '标题', '<b>', '</b>' from tasklib;"
    local first=$dir/data/Task_1.mdb
    cp "$BUILD/data/empty_db.mdb" "$first"
    sqlite3 "$first" "
        create table data(ID INTEGER PRIMARY KEY AUTOINCREMENT, 标题 TEXT);
        with recursive n(i) as (select 1 union all select i + 1 from n where i < 100)
        insert into data(标题) select '标题' || i from n;
        insert into urls(url, aCount, vCount) values('http://127.0.0.1:9/list_1.htm', 100, 100),
            ('http://127.0.0.1:9/list_2.htm', 33, 0);
        pragma wal_checkpoint(truncate);" >/dev/null
    local i
    for ((i = 2; i <= tasks; ++i)); do
        cp "$first" "$dir/data/Task_$i.mdb"
    done
}

# start PROGRAM DIR: one start watched until idle; prints "wall_ms cpu_ms rss_kb".
start() {
    python3 - "$1" "$2" <<'PY'
import os, signal, subprocess, sys, time
program, app = sys.argv[1], sys.argv[2]
quiet = int(os.environ["QUIET_MS"]) / 1000
tick = os.sysconf("SC_CLK_TCK")
env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
began = time.monotonic()
child = subprocess.Popen([program, "--app-dir", app], env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
def cpu():
    with open(f"/proc/{child.pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick
def rss():
    with open(f"/proc/{child.pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
last_cpu, last_change = -1.0, began
try:
    while True:
        time.sleep(0.01)
        if child.poll() is not None:
            sys.exit(f"{program} ended with {child.returncode} before it was idle")
        now, used = time.monotonic(), cpu()
        if used != last_cpu:
            last_cpu, last_change = used, now
        elif now - last_change >= quiet and used > 0:
            break
        if now - began > 120:
            sys.exit(f"{program} was not idle within 120 s")
    print(f"{(last_change - began) * 1000:.0f} {last_cpu * 1000:.0f} {rss()}")
finally:
    child.send_signal(signal.SIGKILL)
    child.wait()
PY
}

# measure NAME PROGRAM DIR: a first and a second start; sets first_NAME and second_NAME.
measure() {
    local name=$1 program=$2 dir=$3
    local data
    rm -f "$dir/data/"*.mdb-wal "$dir/data/"*.mdb-shm
    printf -v "first_$name" '%s' "$(start "$program" "$dir")"
    printf -v "second_$name" '%s' "$(start "$program" "$dir")"
}

status=0
declare -A results
for tasks in 0 1000 5000; do
    install "$work/ours" "$tasks"
    if [[ -n $BASELINE ]]; then
        rm -rf "$work/base"
        cp -a "$work/ours" "$work/base"
    fi
    for ((turn = 1; turn <= turns; ++turn)); do
        # A fresh copy each turn, so that every first start finds an empty figures cache.
        rm -rf "$work/run"
        cp -a "$work/ours" "$work/run"
        measure ours "$ours" "$work/run"
        results[ours,$tasks,first]+="$first_ours;"
        results[ours,$tasks,second]+="$second_ours;"
        if [[ -n $BASELINE ]]; then
            rm -rf "$work/run"
            cp -a "$work/base" "$work/run"
            measure base "$baseline" "$work/run"
            results[base,$tasks,first]+="$first_base;"
            results[base,$tasks,second]+="$second_base;"
        fi
    done
done

report=$(for key in "${!results[@]}"; do echo "$key=${results[$key]}"; done)
python3 - "$turns" "${BASELINE:+1}" <<PY || status=1
import statistics, sys
turns, with_baseline = int(sys.argv[1]), sys.argv[2] == "1"
runs = {}
for line in """$report""".split("\n"):
    key, _, value = line.partition("=")
    build, tasks, start = key.split(",")
    runs[(build, int(tasks), start)] = [tuple(map(int, r.split())) for r in value.strip(";").split(";")]
def median(build, tasks, start, column):
    return statistics.median(r[column] for r in runs[(build, tasks, start)])
builds = [("ours", "this build")] + ([("base", "baseline")] if with_baseline else [])
print(f"desktop program with idle tasks: medians of {turns} starts each (idle = no processor "
      f"time for a while; memory = resident set then)")
print(f"{'build':<11}{'tasks':>6}  {'start':<7}{'to idle ms':>11}{'cpu ms':>8}{'RSS MB':>8}{'KB/task':>9}")
for build, label in builds:
    for tasks in (0, 1000, 5000):
        for start in ("first", "second"):
            rss = median(build, tasks, start, 2)
            per = (rss - median(build, 0, start, 2)) / tasks if tasks else 0
            print(f"{label:<11}{tasks:>6}  {start:<7}{median(build, tasks, start, 0):>11.0f}"
                  f"{median(build, tasks, start, 1):>8.0f}{rss / 1024:>8.1f}{per:>9.1f}")
idle = median("ours", 5000, "second", 0)
per = (median("ours", 5000, "second", 2) - median("ours", 0, "second", 2)) / 5000
print(f"target: second start with 5,000 tasks idle <= 1000 ms: {idle:.0f} ms -> "
      f"{'met' if idle <= 1000 else 'MISSED'}")
print(f"target: <= 8 KB per idle task: {per:.1f} KB -> {'met' if per <= 8 else 'MISSED'}")
if with_baseline:
    for start in ("first", "second"):
        b, o = median("base", 5000, start, 0), median("ours", 5000, start, 0)
        bm, om = median("base", 5000, start, 2), median("ours", 5000, start, 2)
        print(f"5,000 tasks, {start} start: time to idle baseline/this {b / o:.2f}, "
              f"memory baseline/this {bm / om:.2f}")
sys.exit(0 if idle <= 1000 and per <= 8 else 1)
PY
exit $status
