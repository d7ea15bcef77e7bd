#!/usr/bin/env bash
# The record extraction against parsel/lxml XPath on the same list page of 1,000 rows with the
# same five fields (link made absolute, description without its tags): prints both rates and
# the ratio. Usage: bench/engine/core/bench_parsel.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
BUILD=$(cd "${1:-$root/build}" && pwd)
tool=$BUILD/bench/engine/core/bench_extract_parsel
[[ -x $tool ]] || { echo "build bench_extract_parsel in $BUILD first" >&2; exit 1; }
if ! /usr/bin/python3 -c 'import parsel' 2>/dev/null; then
    echo "parsel is missing (Debian package python3-parsel): no comparison made"
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
read -r ours_n ours_t ours_sum < <("$tool" "$work/page.htm")
/usr/bin/python3 "$(dirname "$0")/bench_parsel.py" "$work/page.htm" >"$work/parsel.txt"
python3 - "$ours_n $ours_t $ours_sum" "$work/parsel.txt" <<'PY'
import sys
ours_n, ours_t, ours_sum = sys.argv[1].split()
ours = int(ours_n) / float(ours_t)
print(f"extraction: tarvik {ours:.0f} records/s ({ours_n} in {float(ours_t):.2f} s)")
names = ["parsel, page parsed each time", "parsel, XPath alone"]
for name, line in zip(names, open(sys.argv[2]).read().splitlines()):
    n, t, total = line.split()
    theirs = int(n) / float(t)
    same = int(total) / int(n) == int(ours_sum) / int(ours_n)
    print(f"extraction: {name}: {theirs:.0f} records/s; ratio {ours / theirs:.1f}"
          + ("" if same else " (descriptions differ in length)"))
PY
