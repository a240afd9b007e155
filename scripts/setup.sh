#!/usr/bin/env bash
# Installs, on a Debian 12 machine, exactly the packages that the build and the tests need, when they
# are missing, then configures and builds into build/. Called by run.sh and test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  g++ cmake ninja-build pkg-config
  # libraries
  nlohmann-json3-dev libsqlite3-dev libicu-dev libboost-dev tcl8.6-dev tk8.6-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # the real browser and display that the tests drive
  chromium xvfb xauth
)
if [ "${1:-}" = "--no-test-packages" ]; then
  packages=(g++ cmake ninja-build pkg-config nlohmann-json3-dev libsqlite3-dev libicu-dev libboost-dev tcl8.6-dev tk8.6-dev)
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

build_tests=ON
[ "${1:-}" = "--no-test-packages" ] && build_tests=OFF
cmake -S . -B build -G Ninja -DPINEMOTH_BUILD_TESTS=$build_tests -DPINEMOTH_BUILD_BENCHMARKS=$build_tests
cmake --build build --parallel "$(nproc)"
