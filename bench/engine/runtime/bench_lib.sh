# Shared by the runtime benchmarks (sourced): a static site served by a private nginx (see
# bench/nginx_lib.sh), a temporary installation of tarvik-cli with one task, Scrapy for the
# baseline, the timing of a command with its peak memory, and the comparison of both gatherers.
# Needs: BUILD (a build directory holding cli/tarvik-cli and data/*.mdb).

source "$(dirname "${BASH_SOURCE[0]}")/../../nginx_lib.sh"
mkdir -p "$work/app/data"

cli=$BUILD/cli/tarvik-cli
[[ -x $cli ]] || { echo "build tarvik-cli in $BUILD first" >&2; exit 1; }

# make_site PAGES RECORDS [DETAIL(1|0)]: list_<i>.htm with RECORDS records, each linking to
# d/<i>_<j>.htm, which is written unless DETAIL is 0.
make_site() {
    python3 - "$work/www" "$1" "$2" "${3:-1}" <<'PY'
import os, sys
root, pages, records, detail = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4] == "1"
os.makedirs(os.path.join(root, "d"), exist_ok=True)
pad = "<p class=pad>" + "lorem ipsum dolor sit amet " * 4 + "</p>\r\n"
for i in range(1, pages + 1):
    rows = []
    for j in range(1, records + 1):
        rows.append(f'<li><b>T{i}-{j}</b><a href="d/{i}_{j}.htm">more</a><span>{i * j}</span></li>\r\n')
        if detail:
            with open(os.path.join(root, "d", f"{i}_{j}.htm"), "w") as f:
                f.write(f"<html><body><h1>Detail {i}_{j}</h1>{pad}<p>Body of {i}_{j}</p></body></html>\r\n")
    with open(os.path.join(root, f"list_{i}.htm"), "w") as f:
        f.write("<html><body><ul>\r\n" + pad + "".join(rows) + "</ul></body></html>\r\n")
PY
    chmod -R a+rX "$work/www"
}

# warm_site PAGES: every list page read once, untimed, so that no timed run pays for the
# server's first opening of a page.
warm_site() {
    local i
    for ((i = 1; i <= $1; ++i)); do
        echo "$base/list_$i.htm"
    done >"$work/warm.txt"
    "$BUILD/bench/engine/fetch/bench_fetch_list" "$work/warm.txt" 3 >/dev/null
}

# make_task PAGES DETAIL(0|1) THREADS: a fresh installation with one task over the site.
make_task() {
    rm -rf "$work/app/data"/*
    cp "$BUILD"/data/main.mdb "$BUILD"/data/empty_db.mdb "$BUILD"/data/task_mb.tsk_ "$work/app/data/"
    printf '[Options]\nMax_Run_Tasks=5\nMax_Task_Threads=%d\n' "$3" >"$work/app/data/option.ini"
    local rules="insert into rules(tid,fid,rType,rName,rlBegin,rlEnd) values(1,0,0,'标题','<b>','</b>');"
    if (($2)); then
        rules+="insert into rules(tid,fid,rType,rName,rlBegin,rlEnd) values(1,0,1,'链接','<a href=\"','\"');"
        rules+="insert into rules(tid,fid,rType,rName,rlBegin,rlEnd) values(1,2,0,'详情','<h1>','</h1>');"
        rules+="insert into rules(tid,fid,rType,rName,rlBegin,rlEnd) values(1,2,0,'正文','<p>Body','</p>');"
    else
        rules+="insert into rules(tid,fid,rType,rName,rlBegin,rlEnd) values(1,0,0,'数值','<span>','</span>');"
    fi
    sqlite3 "$work/app/data/main.mdb" "insert into tasklib(id,name,info,dUrl,dUrlb,dUrle,charset,bFull,fDate)
        values(1,'bench','','$base/list_*.htm','1','$1',0,0,'');$rules"
}

# timed [--output FILE] COMMAND...: runs it, its output going to FILE (else nowhere); sets
# elapsed (seconds) and peak_kb (largest resident set).
timed() {
    local output=/dev/null
    if [[ $1 == --output ]]; then
        output=$2
        shift 2
    fi
    read -r elapsed peak_kb < <(python3 - "$output" "$@" <<'PY'
import resource, subprocess, sys, time
with open(sys.argv[1], "w") as output:
    start = time.monotonic()
    code = subprocess.run(sys.argv[2:], stdout=output, stderr=subprocess.DEVNULL).returncode
    took = time.monotonic() - start
if code:
    sys.exit(f"{sys.argv[2]} failed with {code}")
print(f"{took:.3f} {resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss}")
PY
)
}

run_tarvik() {
    timed "$cli" --app-dir "$work/app" run 1
    records=$(sqlite3 "$work/app/data/Task_1.mdb" "select count(*) from data")
}

ensure_scrapy() {
    /usr/bin/python3 -c 'import scrapy' 2>/dev/null && return
    echo "installing python3-scrapy for the baseline" >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends python3-scrapy >/dev/null
}

# run_scrapy PAGES DETAIL(0|1) THREADS: the same job as a Scrapy spider, items to JSON lines.
run_scrapy() {
    ensure_scrapy
    rm -f "$work/items.jsonl"
    timed scrapy runspider "$(dirname "${BASH_SOURCE[0]}")/bench_spider.py" -a base="$base" \
        -a pages="$1" -a detail="$2" -s CONCURRENT_REQUESTS="$3" \
        -s CONCURRENT_REQUESTS_PER_DOMAIN="$3" -o "$work/items.jsonl:jsonlines"
    records=$(wc -l <"$work/items.jsonl")
}

# compare_with_scrapy NAME PAGES DETAIL(0|1) THREADS TARGET: the same job gathered by tarvik-cli
# and by Scrapy from the running site; prints records/s of both and their ratio against TARGET.
# tarvik-cli's figures stay in ours_records and ours_time.
compare_with_scrapy() {
    make_task "$2" "$3" "$4"
    run_tarvik
    ours_time=$elapsed ours_records=$records
    run_scrapy "$2" "$3" "$4"
    python3 - "$1" "$ours_records" "$ours_time" "$records" "$elapsed" "$5" <<'PY'
import sys
name, target = sys.argv[1], float(sys.argv[6])
ours_n, ours_t, theirs_n, theirs_t = int(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5])
ours, theirs = ours_n / ours_t, theirs_n / theirs_t
print(f"{name}: tarvik-cli {ours_n} records in {ours_t:.2f} s = {ours:.0f} records/s")
print(f"{name}: scrapy     {theirs_n} records in {theirs_t:.2f} s = {theirs:.0f} records/s")
print(f"{name}: ratio {ours / theirs:.2f} (target {target:.2f})")
PY
}

# take_turns PAGES DETAIL(0|1) THREADS TURNS BASELINE: whole tarvik-cli runs of a fresh task take
# turns with BASELINE (a command printing the seconds it took), so that a slow spell of the
# shared machine falls on both; fills ours_times and baseline_times. Every run must store every
# record (ours_records).
take_turns() {
    ours_times=() baseline_times=()
    local turn
    for ((turn = 1; turn <= $4; ++turn)); do
        make_task "$1" "$2" "$3"
        run_tarvik
        ((records == ours_records)) || { echo "tarvik-cli stored $records records" >&2; exit 1; }
        ours_times+=("$elapsed")
        baseline_times+=("$($5)")
    done
}

# report_turns NAME ITEMS UNIT OURS_NAME BASELINE_NAME TARGET [baseline]: the medians of
# take_turns' times (tarvik-cli's runs named OURS_NAME), the rates of ITEMS UNIT per second, and
# the share of the baseline's rate that tarvik-cli reaches against TARGET (with "baseline": the
# baseline's share of tarvik-cli's).
report_turns() {
    python3 - "$1" "$2" "$3" "$4" "$5" "$6" "${7:-ours}" "${ours_times[*]}" "${baseline_times[*]}" <<'PY'
import statistics, sys
name, items, unit, ours_name, baseline_name, target, share = sys.argv[1:8]
items, target = int(items), float(target)
ours_times = [float(t) for t in sys.argv[8].split()]
baseline_times = [float(t) for t in sys.argv[9].split()]
ours, baseline = statistics.median(ours_times), statistics.median(baseline_times)
pairs = list(zip(ours_times, baseline_times))
if share == "baseline":
    ratio, turns, label = ours / baseline, [o / b for o, b in pairs], f"{baseline_name} / {ours_name}"
else:
    ratio, turns, label = baseline / ours, [b / o for o, b in pairs], f"{ours_name} / {baseline_name}"
print(f"{name}: {baseline_name} {items} {unit} in {baseline:.3f} s = {items / baseline:.0f} {unit}/s (median of {len(baseline_times)})")
print(f"{name}: {ours_name} {items} {unit} in {ours:.3f} s = {items / ours:.0f} {unit}/s (median of {len(ours_times)}, whole process)")
print(f"{name}: {label} {ratio:.2f} (target {target:.2f}; turn by turn {' '.join(f'{t:.2f}' for t in turns)})")
PY
}
