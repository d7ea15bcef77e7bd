#!/usr/bin/env bash
# Installs what is needed, builds, lays out a portable installation in dist/ and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVIK_BUILD_TESTS=OFF -DTARVIK_BUILD_BENCH=OFF
cmake --build build
cmake --install build --prefix dist
exec dist/tarvik "$@"
