#!/usr/bin/env bash
# Selector rules against parsel's CSS on the same list page of 1,000 rows with the same five
# fields, each page parsed once per pass on both sides: prints both rates and the ratio (target
# at least 3×). Also the same records cut by marker rules in the same run, and the selector
# rules' rate against theirs. Usage: bench/engine/core/bench_parsel_css.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
BUILD=$(cd "${1:-$root/build}" && pwd)
tool=$BUILD/bench/engine/core/bench_extract_selectors
[[ -x $tool ]] || { echo "build bench_extract_selectors in $BUILD first" >&2; exit 1; }
if ! /usr/bin/python3 -c 'import parsel' 2>/dev/null; then
    echo "parsel is missing (Debian package python3-parsel): no comparison made"
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" "$work/page.htm" >"$work/ours.txt"
/usr/bin/python3 "$(dirname "$0")/bench_parsel_css.py" "$work/page.htm" >"$work/parsel.txt"
python3 - "$work/ours.txt" "$work/parsel.txt" <<'PY'
import sys
(markers, selectors), (parsel,) = (open(f).read().split("\n")[:n] for f, n in zip(sys.argv[1:], (2, 1)))
def rate(line):
    n, t, total = line.split()
    return int(n) / float(t), int(n), int(total)
m, s, p = rate(markers), rate(selectors), rate(parsel)
print(f"selectors: tarvik CSS {s[0]:.0f} records/s, parsel CSS {p[0]:.0f} records/s: "
      f"ratio {s[0] / p[0]:.1f} (target 3)" + ("" if s[2] * p[1] == p[2] * s[1] else
                                               " (descriptions differ in length)"))
print(f"selectors: tarvik markers {m[0]:.0f} records/s; selector rules at "
      f"{s[0] / m[0]:.2f} of the marker rules' rate")
PY
