#!/usr/bin/env bash
# tarvik-cli on a PostgreSQL server: (1) the dense workload (200 list pages × 150 records, 3
# threads, nginx) gathered by one process into a throwaway server against the same into a SQLite
# file (target: at least 0.5×); (2) 300 list pages of 3 records, each record's linked page
# answering after 20 ms (the list pages at once: the seeding process's workers cut the texts it
# counted on, the others fetch them), gathered by 3 processes of the same command at once against
# 1 process (target: at least 2.5× the records/s).
# Whole processes are timed, start and seeding included; the dense runs take turns after one
# untimed read of the site and are compared by their medians. The server runs with
# synchronous_commit=off, as the result files run with synchronous = NORMAL.
# Usage: bench/engine/runtime/bench_cluster.sh [BUILD_DIR] [TURNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
BUILD=$(cd "${1:-$root/build}" && pwd)
turns=${2:-5}
source "$(dirname "$0")/bench_lib.sh"

# A throwaway server on a unix socket in $work/pg, as nobody when this runs as root.
pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[[ -x $pg_bin/initdb ]] || { echo "PostgreSQL server programs missing (scripts/install-deps.sh)" >&2; exit 1; }
as_server() { if ((EUID == 0)); then runuser -u nobody -- "$@"; else "$@"; fi; }
mkdir -p "$work/pg"
((EUID == 0)) && chown nobody "$work/pg"
as_server "$pg_bin/initdb" -D "$work/pg/data" -U tarvik --auth=trust --encoding=UTF8 --no-locale \
    --no-sync >/dev/null
as_server "$pg_bin/pg_ctl" -D "$work/pg/data" -l "$work/pg/server.log" -w \
    -o "-p 5432 -k $work/pg -h '' -c synchronous_commit=off -c max_connections=50" start >/dev/null
stop_server() {
    as_server "$pg_bin/pg_ctl" -D "$work/pg/data" -m fast -w stop >/dev/null 2>&1 || true
    cleanup
}
trap stop_server EXIT
# new_server_task: a new database holding the installation's task 1 (through a task file);
# sets url and server_id. The databases made are counted in a file: a turn runs in a subshell.
echo 0 >"$work/databases"
new_server_task() {
    local databases
    databases=$(($(cat "$work/databases") + 1))
    echo "$databases" >"$work/databases"
    as_server "$pg_bin/createdb" -h "$work/pg" -p 5432 -U tarvik "bench$databases"
    url="postgresql:///bench$databases?host=$work/pg&user=tarvik"
    rm -f "$work/task.tsk"
    "$cli" --app-dir "$work/app" save-task 1 "$work/task.tsk" >/dev/null
    "$cli" --app-dir "$work/app" --db "$url" init >/dev/null
    server_id=$("$cli" --app-dir "$work/app" --db "$url" open-task "$work/task.tsk" | head -1)
}
server_records() {
    "$cli" --app-dir "$work/app" --db "$url" list | awk -F'\t' -v id="$server_id" '$1 == id { print $3 }'
}
# timed_processes N: N processes of "run" on the server task at once; sets elapsed.
timed_processes() {
    elapsed=$(python3 - "$1" "$cli" "$work/app" "$url" "$server_id" <<'PY'
import subprocess, sys, time
n, cli, app, url, task = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
start = time.monotonic()
runs = [subprocess.Popen([cli, "--app-dir", app, "--db", url, "run", task],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for _ in range(n)]
codes = [run.wait() for run in runs]
if any(codes):
    sys.exit(f"tarvik-cli failed: {codes}")
print(f"{time.monotonic() - start:.3f}")
PY
)
}
rate() { python3 -c "print(f'{$1 / $2:.0f}')"; }
ratio() { python3 -c "print(f'{$1 / $2:.2f}')"; }

# (1) Dense workload, one process, into a file and into the server, in turns after one untimed
# read of the site.
make_site 200 150 0
start_nginx
warm_site 200
make_task 200 0 3
run_tarvik
ours_records=$records
# One process into a new server database: prints its seconds.
server_run() {
    new_server_task >/dev/null
    timed_processes 1
    [[ $(server_records) == "$ours_records" ]] || { echo "the server holds $(server_records) records" >&2; exit 1; }
    echo "$elapsed"
}
take_turns 200 0 3 "$turns" server_run
report_turns dense "$ours_records" records "sqlite file" postgresql 0.50 baseline

# (2) 20 ms per linked page: a threaded server that answers the list pages at once and every
# record's linked page after the latency; the workers' time is that of the linked pages, which
# every process fetches itself.
pages=300 per_page=3
cat >"$work/slow_site.py" <<'PY'
import http.server, re, sys, time
pages_per = int(sys.argv[2])
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True  # headers and body leave at once, not after a delayed ACK
    def log_message(self, *args): pass
    def do_GET(self):
        listed = re.search(r"/list_(\d+)\.htm$", self.path)
        linked = re.search(r"/d/(\d+)_(\d+)\.htm$", self.path)
        if listed:
            i = int(listed.group(1))
            rows = "".join(f'<li><b>T{i}-{j}</b><a href="d/{i}_{j}.htm">more</a><span>{i * j}</span></li>\r\n'
                           for j in range(1, pages_per + 1))
            body = f"<html><body><ul>\r\n{rows}</ul></body></html>\r\n"
        elif linked:
            time.sleep(0.02)
            name = f"{linked.group(1)}_{linked.group(2)}"
            body = f"<html><body><h1>Detail {name}</h1><p>Body of {name}</p></body></html>\r\n"
        else:
            self.send_error(404); return
        body = body.encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
http.server.ThreadingHTTPServer.daemon_threads = True
http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Handler).serve_forever()
PY
slow_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 "$work/slow_site.py" "$slow_port" "$per_page" &
slow_pid=$!
trap 'kill $slow_pid 2>/dev/null; stop_server' EXIT
sleep 0.5
declare -A latency_rate
for processes in 1 3; do
    base="http://127.0.0.1:$slow_port/p$processes"
    make_task $pages 1 3
    new_server_task
    timed_processes $processes
    n=$(server_records)
    latency_rate[$processes]=$(rate "$n" "$elapsed")
    echo "linked pages of 20 ms: $processes process(es) × 3 threads: $n records in $elapsed s = ${latency_rate[$processes]} records/s"
done
echo "linked pages of 20 ms: 3 processes / 1 process $(ratio "${latency_rate[3]}" "${latency_rate[1]}") (target 2.50)"
