#!/usr/bin/env bash
# Installs, on a Debian 12 machine, exactly the Debian packages that are needed and missing, then
# configures and builds. Called by run.sh and test.sh:
#   setup.sh run    the program alone, into build-app/
#   setup.sh test   the program, its tests and benchmarks, into build/
#   setup.sh sanitize   the program and its tests under AddressSanitizer and
#                       UndefinedBehaviorSanitizer, into build-sanitize/
set -euo pipefail
cd "$(dirname "$0")/.."
purpose="${1:-test}"

packages=(
  # build
  g++ cmake ninja-build
  # libraries
  nlohmann-json3-dev libsqlite3-dev libicu-dev libboost-dev tcl8.6-dev tk8.6-dev libfontconfig-dev
  # opens reels and links in the user's default browser
  xdg-utils
  # fonts for every interface text: Latin, Arabic and Devanagari (Noto Sans in place of Segoe UI),
  # and Chinese with the symbols such as ⓘ
  fonts-noto-core fonts-noto-cjk
)
if [ "$purpose" != "run" ]; then
  packages+=(
    # tests and benchmarks
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    # the real browser and display that the tests drive
    chromium xvfb xauth
    # real pointer input for the window tests, on a display of their own; a window manager and a
    # window (Tk's wish) to minimise and to cover the dedicated Chrome with, on such a display
    xdotool openbox tk8.6
    # reading back what a window shows, whatever covers it (the reading-order test)
    libx11-dev libxcomposite-dev
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The private Persian font, into .fonts/ (the build copies it to assets/).
bash scripts/persian-font.sh

if [ "$purpose" = "test" ]; then
  cmake -S . -B build -G Ninja -DPINEMOTH_BUILD_TESTS=ON -DPINEMOTH_BUILD_BENCHMARKS=ON
  cmake --build build --parallel "$(nproc)"
elif [ "$purpose" = "sanitize" ]; then
  cmake -S . -B build-sanitize -G Ninja -DPINEMOTH_BUILD_TESTS=ON -DPINEMOTH_BUILD_BENCHMARKS=OFF -DPINEMOTH_SANITIZE=ON
  cmake --build build-sanitize --parallel "$(nproc)"
else
  cmake -S . -B build-app -G Ninja -DPINEMOTH_BUILD_TESTS=OFF -DPINEMOTH_BUILD_BENCHMARKS=OFF
  cmake --build build-app --parallel "$(nproc)"
fi
