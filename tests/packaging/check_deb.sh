#!/usr/bin/env bash
# Builds the Debian package from a finished build and checks it as a new user's machine would
# see it: its file list and dependencies, the menu entry and AppStream metadata through their
# validators, the icons, man pages and bash completion, tarvik-cli unpacked into a temporary root
# (dpkg -x), the per-user data made on first use in a temporary home, and the portable layout
# of `cmake --install`, which must not change.
#   tests/packaging/check_deb.sh [BUILD_DIR]      (default build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
work=$(mktemp -d /tmp/tarvik-deb-check.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

fail() {
    echo "check_deb: $*" >&2
    exit 1
}

bash scripts/package.sh "$build" > "$work/package.log" 2>&1 || { cat "$work/package.log"; fail "cpack failed"; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/package/tarvik_${version}_amd64.deb"
[[ -f "$deb" ]] || fail "no $deb"

# The file list: everything under /usr, each expected file present.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | grep -v '^$' | sort > "$work/files"
expected=(
    /usr/bin/tarvik /usr/bin/tarvik-cli
    /usr/share/tarvik/data/main.mdb /usr/share/tarvik/data/empty_db.mdb
    /usr/share/tarvik/data/task_mb.tsk_
    /usr/share/tarvik/help/index.htm /usr/share/tarvik/help/tips.htm
    /usr/share/applications/com.example.tarvik.desktop
    /usr/share/metainfo/com.example.tarvik.metainfo.xml
    /usr/share/man/man1/tarvik.1.gz /usr/share/man/man1/tarvik-cli.1.gz
    /usr/share/bash-completion/completions/tarvik-cli
)
sizes=(16 22 24 32 48 64 128 256)
for size in "${sizes[@]}"; do
    expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/tarvik.png")
done
for file in "${expected[@]}"; do
    grep -qxF "$file" "$work/files" || fail "missing $file in the package"
done
if grep -v '^/usr' "$work/files" | grep -qv '^/$'; then
    fail "files outside /usr: $(grep -v '^/usr' "$work/files" | grep -v '^/$' | tr '\n' ' ')"
fi
[[ "$(dpkg-deb -f "$deb" Package)" == tarvik ]] || fail "package name"
[[ "$(dpkg-deb -f "$deb" Architecture)" == amd64 ]] || fail "architecture"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6core6 libqt6widgets6 libcurl4 libsqlite3-0 libpq5 libjemalloc2 libc6; do
    [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library (dpkg-shlibdeps): $depends"
done

root="$work/root"
dpkg -x "$deb" "$root"

desktop-file-validate "$root/usr/share/applications/com.example.tarvik.desktop"
grep -qxF 'Name=Tarvik网搜' "$root/usr/share/applications/com.example.tarvik.desktop" || fail "menu name"
grep -qxF 'Categories=Network;Utility;' "$root/usr/share/applications/com.example.tarvik.desktop" ||
    fail "menu categories"
appstreamcli validate --no-net "$root/usr/share/metainfo/com.example.tarvik.metainfo.xml"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/com.example.tarvik.metainfo.xml" ||
    fail "metainfo release"

# Each icon is a PNG of its size, drawn with some colour and some transparency.
python3 - "$root/usr/share/icons/hicolor" "${sizes[@]}" <<'PY'
import struct, sys
base = sys.argv[1]
for size in map(int, sys.argv[2:]):
    data = open(f"{base}/{size}x{size}/apps/tarvik.png", "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", size
    width, height, depth, colour = struct.unpack(">IIBB", data[16:26])
    assert (width, height) == (size, size), (size, width, height)
    assert colour == 6, f"{size}: no alpha channel"
PY

for page in tarvik tarvik-cli; do
    zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q "^\.TH ${page^^} 1" || fail "man page $page"
done
if command -v man > /dev/null; then
    for page in tarvik tarvik-cli; do
        MANWIDTH=100 man -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 > /dev/null | grep . && fail "man $page warns"
    done
fi

# The completion offers commands, then the options of the command typed.
complete_words() {
    bash -c '
        _init_completion() { words=("${COMP_WORDS[@]}"); cword=$COMP_CWORD
                             cur=${words[cword]}; prev=${words[cword-1]}; }
        _filedir() { :; }
        source "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        _tarvik_cli; echo "${COMPREPLY[*]}"' _ "$root/usr/share/bash-completion/completions/tarvik-cli" "$@"
}
[[ "$(complete_words tarvik-cli ru)" == run ]] || fail "completion of a command"
[[ "$(complete_words tarvik-cli run 3 --v)" == --verbose ]] || fail "completion of run's options"
[[ "$(complete_words tarvik-cli export 3 --format j)" == jsonl ]] || fail "completion of a format"

# The unpacked programs find their libraries; tarvik-cli answers.
if ldd "$root/usr/bin/tarvik" "$root/usr/bin/tarvik-cli" | grep -q 'not found'; then
    fail "unresolved libraries: $(ldd "$root/usr/bin/tarvik" | grep 'not found')"
fi
"$root/usr/bin/tarvik-cli" --help | grep -q '^用法：tarvik-cli' || fail "tarvik-cli --help"
"$root/usr/bin/tarvik-cli" run --help | grep -q -- '--verbose' || fail "run --help lacks --verbose"

# First use by a user whose home is a temporary folder: the data is made there from the
# package's templates; the package's own folder stays untouched.
user_home="$work/home"
mkdir -p "$user_home"
as_user=()
if [[ $(id -u) == 0 ]]; then
    chown nobody: "$user_home"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
before=$(find "$root" | sort | md5sum)
env -i PATH=/usr/bin:/bin HOME="$user_home" "${as_user[@]}" "$root/usr/bin/tarvik-cli" list > /dev/null ||
    fail "tarvik-cli list as a new user"
for file in main.mdb empty_db.mdb task_mb.tsk_; do
    [[ -f "$user_home/.local/share/tarvik/data/$file" ]] || fail "first use made no ~/.local/share/tarvik/data/$file"
done
"${as_user[@]}" test -w "$user_home/.local/share/tarvik/data/main.mdb" || fail "main.mdb not the user's to write"
[[ "$(find "$root" | sort | md5sum)" == "$before" ]] || fail "the package's folder was written"
# $XDG_DATA_HOME moves the folder.
xdg="$work/xdg"
mkdir -p "$xdg"
[[ $(id -u) == 0 ]] && chown nobody: "$xdg"
env -i PATH=/usr/bin:/bin HOME="$user_home" XDG_DATA_HOME="$xdg" "${as_user[@]}" \
    "$root/usr/bin/tarvik-cli" list > /dev/null || fail "tarvik-cli list with XDG_DATA_HOME"
[[ -f "$xdg/tarvik/data/main.mdb" ]] || fail "XDG_DATA_HOME was not followed"

# The portable layout is unchanged.
cmake --install "$build" --prefix "$work/dist" > /dev/null
(cd "$work/dist" && find . -type f | sort) > "$work/portable"
printf '%s\n' ./data/empty_db.mdb ./data/main.mdb ./data/task_mb.tsk_ ./help/index.htm \
    ./help/tips.htm ./tarvik ./tarvik-cli | diff -u - "$work/portable" || fail "portable layout changed"

echo "check_deb: $deb passes ($(wc -l < "$work/files") entries)"
