#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Tarvik网搜 needs.
set -euo pipefail
packages=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-qpa-plugins qt6-translations-l10n libgl-dev
    libcurl4-openssl-dev ca-certificates libsqlite3-dev sqlite3 libuchardet-dev libjemalloc-dev
    libgumbo-dev libxml2-dev python3-parsel
    libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
    clang libclang-rt-14-dev
    fonts-noto-cjk xvfb xauth nginx-light python3
    dpkg-dev desktop-file-utils appstream
    libxlsxwriter-dev libreoffice-calc
    libpq-dev postgresql chromium-headless-shell nlohmann-json3-dev
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
