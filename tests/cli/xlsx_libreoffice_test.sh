#!/usr/bin/env bash
# An Excel workbook written by tarvik-cli export opens in LibreOffice Calc with the same cells:
# Chinese text, texts that look like numbers or formulas kept as texts, the key as a number, a
# two-line value intact, and a value beyond a cell's 32,767 characters cut with a note.
# Usage: xlsx_libreoffice_test.sh PATH/TO/tarvik-cli
set -euo pipefail
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/app/data"
long=$(printf 'x%.0s' $(seq 1 40000))
sqlite3 "$work/app/data/Task_1.mdb" > /dev/null <<SQL
PRAGMA journal_mode = WAL;
Create Table data(ID INTEGER PRIMARY KEY AUTOINCREMENT, "标题1" TEXT, "内容2" TEXT, "搜集时间3" TEXT);
Insert Into data("标题1", "内容2", "搜集时间3") Values ('中文标题，含逗号, and ASCII', '00123', '2024/5/1 8:00:00');
Insert Into data("标题1", "内容2", "搜集时间3") Values ('第一行' || char(10) || '第二行', '3.14', '2024/5/1 8:00:01');
Insert Into data("标题1", "内容2", "搜集时间3") Values ('$long', '=1+1', NULL);
SQL

"$cli" --app-dir "$work/app" export 1 --format xlsx --output "$work/records.xlsx" 2> "$work/notes"
grep -q '第 3 条记录的“标题1”超过 Excel 单元格的 32,767 个字符，已截断。' "$work/notes" || {
    echo "no note of the cut cell: $(cat "$work/notes")"
    exit 1
}

# Comma-separated, quote-delimited, UTF-8 (76), every text cell quoted: numbers stay bare.
libreoffice -env:UserInstallation="file://$work/profile" --headless \
    --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true' \
    --outdir "$work" "$work/records.xlsx" > "$work/convert.log" 2>&1 || {
    cat "$work/convert.log"
    exit 1
}

python3 - "$work/records.csv" <<'PY'
import csv, sys
raw = open(sys.argv[1], encoding="utf-8", newline="").read()
rows = list(csv.reader(raw.splitlines(keepends=True)))
expected = [
    ["ID", "标题1", "内容2", "搜集时间3"],
    ["1", "中文标题，含逗号, and ASCII", "00123", "2024/5/1 8:00:00"],
    ["2", "第一行\n第二行", "3.14", "2024/5/1 8:00:01"],
    ["3", "x" * 32767, "=1+1", ""],
]
failures = []
if rows != expected:
    for want, got in zip(expected, rows):
        if want != got:
            failures.append(f"row {want[0]}: want {[w[:40] for w in want]} got {[g[:40] for g in got]}")
    if len(rows) != len(expected):
        failures.append(f"{len(rows)} rows instead of {len(expected)}")
# The key is a number (bare), texts that look like numbers are texts (quoted).
for needle in ['\n1,"中文标题', '"00123"', '\n2,"第一行\n第二行","3.14"', '"=1+1"']:
    if needle not in raw:
        failures.append(f"not found in the converted file: {needle!r}")
if failures:
    print("\n".join(failures))
    sys.exit(1)
print("the workbook's cells read back alike")
PY
