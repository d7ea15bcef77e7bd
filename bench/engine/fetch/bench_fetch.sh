#!/usr/bin/env bash
# Fetch benchmark: a private nginx on a free loopback port serves a 20 KB page, which bench_fetch
# fetches 2,000 times with 1 and 3 threads, reusing each thread's handle and with a new handle
# per call. Prints pages/s (median of several rounds), the ratio reuse / new handle, and the
# connections nginx saw per run (distinct $connection values in its access log).
# Usage: bench/engine/fetch/bench_fetch.sh [BUILD_DIR]     (bench_fetch must be built there)
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=$(cd "${1:-$root/build-fetch}" && pwd)
bench=$build/bench/engine/fetch/bench_fetch
pages=2000
page_bytes=20480
rounds=5
min_reuse_rate=10000
min_reuse_ratio=1.5

source "$root/bench/nginx_lib.sh"

# A page of CR LF ended lines, so the CR LF removal is part of the work; the fetched text is the
# page without its CR LF pairs.
text_bytes=$(python3 -c "
line = b'<tr><td>item</td><td>' + b'x' * 40 + b'</td></tr>\r\n'
page = (line * ($page_bytes // len(line) + 1))[:$page_bytes]
open('$work/www/page.html', 'wb').write(page)
print(len(page.replace(b'\r\n', b'')))")
chmod 644 "$work/www/page.html"

start_nginx '$connection $status'
url=$base/page.html

declare -A rate conns
for threads in 1 3; do
    for mode in reuse new; do
        rates=()
        most=0
        for _ in $(seq $rounds); do
            before=$(wc -l <"$work/access.log")
            read -r pps opened short < <("$bench" "$url" $pages $text_bytes $threads $mode)
            seen=$(tail -n +$((before + 1)) "$work/access.log" | awk '{print $1}' | sort -u | wc -l)
            ((short == 0)) || { echo "short pages: $short" >&2; exit 1; }
            ((seen > most)) && most=$seen
            rates+=("$pps")
        done
        rate[$threads$mode]=$(printf '%s\n' "${rates[@]}" | sort -n | sed -n "$(((rounds + 1) / 2))p")
        conns[$threads$mode]=$most
        printf '%d thread(s), %-5s handle: %6d pages/s, %4d connections (curl counted %d in the last round)\n' \
            $threads $mode "${rate[$threads$mode]}" "$most" "$opened"
    done
    awk -v t=$threads -v a="${rate[${threads}reuse]}" -v b="${rate[${threads}new]}" \
        'BEGIN { printf "%d thread(s): reuse / new handle = %.2f\n", t, a / b }'
done

ok=1
check() { if awk "BEGIN { exit !($1) }"; then echo "met:    $2"; else echo "missed: $2"; ok=0; fi; }
check "${rate[3reuse]} >= $min_reuse_rate" "3 threads with reuse >= $min_reuse_rate pages/s"
for threads in 1 3; do
    check "${rate[${threads}reuse]} >= $min_reuse_ratio * ${rate[${threads}new]}" \
        "$threads thread(s): reuse >= $min_reuse_ratio x new handle"
    check "${conns[${threads}reuse]} <= $threads" "$threads thread(s): at most one connection per thread"
done
((ok))
