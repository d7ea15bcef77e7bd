#!/usr/bin/env bash
# Rendered pages: list pages whose 20 records a script builds from a JSON file, gathered by
# tarvik-cli with 3 workers in the browser (load + 500 ms network quiet, and with a wait_for
# text), against the fetcher on the same pages (which sees no records, only the page). Every page
# is loaded once: by the seeding, which counts its records on it, and the workers cut the same
# text. Prints pages/s of the whole run and of the loading and gathering alone (from the first
# list page loaded to the end, read from the site's log),
# the CPU time per page of tarvik-cli and its browser together, and the peak memory of the
# browser (all its processes, PSS) and of tarvik-cli (RSS). The site forbids caching.
# Targets: at least 20 rendered pages/s, browser under 1.5 GB.
# Usage: bench/engine/runtime/bench_render.sh [BUILD_DIR] [PAGES]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
BUILD=$(cd "${1:-$root/build}" && pwd)
pages=${2:-120}
threads=3
source "$(dirname "$0")/bench_lib.sh"
[[ -x /usr/lib/chromium/chromium-headless-shell ]] || { echo "chromium-headless-shell is missing: run scripts/install-deps.sh" >&2; exit 1; }

python3 - "$work/www" "$pages" <<'PY'
import json, os, sys
root, pages = sys.argv[1], int(sys.argv[2])
os.makedirs(root, exist_ok=True)
for i in range(1, pages + 1):
    with open(os.path.join(root, f"data_{i}.json"), "w") as f:
        json.dump([{"t": f"T{i}-{j}", "v": i * j} for j in range(1, 21)], f)
    # .html: the private nginx knows no type for .htm and would send it as plain text
    with open(os.path.join(root, f"list_{i}.html"), "w") as f:
        f.write(f"""<!DOCTYPE html><html><head><meta charset="utf-8"></head><body><ul id="l"></ul>
<script>fetch('data_{i}.json').then(r => r.json()).then(rows => {{
document.getElementById('l').innerHTML = rows.map(r => '<li><' + 'b>' + r.t + '<' + '/b><span>'
 + r.v + '</span></li>').join('') + '<p>end of ' + 'list</p>'; }});</script></body></html>""")
PY
chmod -R a+rX "$work/www"
# no-store: every load reaches the site, whatever the browser's cache would keep
start_nginx '$msec $uri' 'add_header Cache-Control no-store;'

# measure RENDER WAIT_FOR: runs task 1; sets elapsed, gathered (seconds of the workers), cpu
# (seconds of tarvik-cli and its browser together), records, cli_kb, browser_kb.
measure() {
    make_task "$pages" 0 "$threads"
    sqlite3 "$work/app/data/main.mdb" "update tasklib set dUrl = '$base/list_*.html';
        create table if not exists taskopts(tid integer, name text,
        value text); insert into taskopts values(1,'render','$1'); insert into taskopts
        values(1,'wait_for','$2');"
    mkdir -p "$work/tmp"
    : >"$work/access.log"
    read -r elapsed ended cpu cli_kb browser_kb < <(TMPDIR=$work/tmp python3 - "$work/tmp" "$cli" \
        --app-dir "$work/app" run 1 <<'PY'
import os, resource, subprocess, sys, time
mark = ("TMPDIR=" + sys.argv[1] + "/").encode()
def browser_kb():
    total = 0
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if not any(e.startswith(mark) for e in open(f"/proc/{pid}/environ", "rb").read().split(b"\0")):
                continue
            for line in open(f"/proc/{pid}/smaps_rollup"):
                if line.startswith("Pss:"):
                    total += int(line.split()[1])
        except OSError:
            pass
    return total
start = time.monotonic()
child = subprocess.Popen(sys.argv[2:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
cli_peak = browser_peak = 0
while child.poll() is None:
    try:
        for line in open(f"/proc/{child.pid}/status"):
            if line.startswith("VmRSS:"):
                cli_peak = max(cli_peak, int(line.split()[1]))
    except OSError:
        pass
    browser_peak = max(browser_peak, browser_kb())
    time.sleep(0.1)
if child.returncode:
    sys.exit(f"tarvik-cli failed with {child.returncode}")
used = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"{time.monotonic() - start:.3f} {time.time():.3f} {used.ru_utime + used.ru_stime:.3f} {cli_peak} {browser_peak}")
PY
)
    records=$(sqlite3 "$work/app/data/Task_1.mdb" "select count(*) from data")
    # From the first list page loaded (by the seeding's count) to the end of the run.
    gathered=$(python3 - "$work/access.log" "$ended" <<'PY'
import sys
starts = [float(line.split()[0]) for line in open(sys.argv[1]) if line.split()[1].startswith("/list_")]
if not starts:
    sys.exit("no list page was loaded: see the task's log")
print(f"{float(sys.argv[2]) - min(starts):.3f}")
PY
)
}

report() {
    printf '%-30s run %5.1f pages/s  gathering %5.1f pages/s  CPU %4.0f ms/page  %5d records  tarvik-cli %4d MB  browser %5d MB\n' \
        "$1" "$(python3 -c "print($pages / $elapsed)")" "$(python3 -c "print($pages / $gathered)")" \
        "$(python3 -c "print($cpu * 1000 / $pages)")" "$records" $((cli_kb / 1024)) $((browser_kb / 1024))
}

measure 0 ''
fetched=$gathered
report "fetcher (no records: script)"
measure 1 ''
report "browser, load + 500 ms quiet"
python3 -c "print(f'gathering: the fetcher loads the same pages {$gathered / $fetched:.0f}x as fast (quiet rule)')"
measure 1 'end of list'
report "browser, wait_for"
python3 -c "print(f'gathering: the fetcher loads the same pages {$gathered / $fetched:.0f}x as fast (wait_for)')"
