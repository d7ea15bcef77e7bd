#!/usr/bin/env bash
# Installs the program into a fresh directory, lists one task there and pictures, under Xvfb, a
# message box and the file dialog of 打开 as the program shows them: Qt's texts in Chinese.
#   scripts/dialog-shots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target tarvik tarvik_data tarvik_dialog_shots -j2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null
sqlite3 "$prefix/data/main.mdb" \
    "Insert Into tasklib (name, cid, info, dUrl, dUrlb, dUrle) Values
     ('学校新闻', 0, '示例任务', 'http://127.0.0.1/list_*.htm', '1', '5')"
# Started in the installation, as from its menu entry: the file dialog opens there.
shots=$(pwd)/docs
demo=$(realpath "$build/demo/tarvik_dialog_shots")
(cd "$prefix" && xvfb-run --auto-servernum --server-args="-screen 0 1024x700x24" \
    "$demo" "$prefix" "$shots/screenshot-messagebox.png" "$shots/screenshot-filedialog.png")
echo "saved docs/screenshot-messagebox.png docs/screenshot-filedialog.png"
