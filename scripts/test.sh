#!/usr/bin/env bash
# Installs what is needed, builds and runs every test through CTest; exits non-zero on a failure.
#   1. the whole program with g++;
#   2. the Debian package made from that build (tests/packaging/check_deb.sh);
#   3. everything below the windows with clang under AddressSanitizer and UndefinedBehaviorSanitizer,
#      with the windows switched off (a widgets include below them fails here) and a short fuzz run;
#   4. the gathering runtime's tests and tarvik-cli's under ThreadSanitizer.
# --quick runs the first stage only.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
[[ "${1:-}" == "--quick" ]] && exit 0

bash tests/packaging/check_deb.sh build

CC=clang CXX=clang++ cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DTARVIK_WITH_WINDOWS=OFF -DTARVIK_BUILD_BENCH=OFF -DTARVIK_FUZZ=ON \
    -DTARVIK_SANITIZE=address,undefined
cmake --build build-san -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-san --output-on-failure -j "$jobs"

CC=clang CXX=clang++ cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DTARVIK_WITH_WINDOWS=OFF -DTARVIK_BUILD_BENCH=OFF -DTARVIK_SANITIZE=thread
cmake --build build-tsan -j "$jobs"
ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L '^(runtime|cli)$'
