#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12 (idempotent) and
# configures and builds the project in ./build.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build ccache pkg-config clang-format clang
  libgtest-dev libgmock-dev libbenchmark-dev
  libopenblas-dev libopenblas-serial-dev libcurl4-openssl-dev libtinyxml2-dev libsqlite3-dev
  libpq-dev unixodbc-dev odbcinst libsqliteodbc postgresql sqlite3
  libfreexl-dev libzip-dev
  gnuplot-nox gnupg gretl-data python3 r-base-core
  qt6-base-dev libqscintilla2-qt6-dev libgl1-mesa-dev libxml2-dev libxslt1-dev
  desktop-file-utils shared-mime-info
  xvfb xauth openbox xdotool x11-utils imagemagick
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build_dir=${VK_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
