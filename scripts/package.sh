#!/usr/bin/env bash
# Builds the Debian package BUILD_DIR/package/tarvik_<version>_amd64.deb with CPack: the programs
# in /usr/bin, data templates and help in /usr/share/tarvik, menu entry, icons, AppStream
# metadata, man pages and bash completion; its dependencies come from dpkg-shlibdeps.
#   scripts/package.sh [BUILD_DIR]     (default build-deb, a release build; an existing build
#                                        folder is built and packaged as it is configured)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-deb}
bash scripts/install-deps.sh
if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DTARVIK_BUILD_TESTS=OFF -DTARVIK_BUILD_BENCH=OFF
fi
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/package/tarvik_*.deb
(cd "$build" && cpack -G DEB)
ls "$build"/package/tarvik_*_amd64.deb
