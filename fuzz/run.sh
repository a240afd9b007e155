#!/usr/bin/env bash
# Builds the GraphQL fuzzer with clang 14 (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs it. Usage: bash fuzz/run.sh [seconds, default 600] [extra libFuzzer options...]
# Findings land in build-fuzz/findings/, the growing corpus in build-fuzz/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
shift || true
out=build-fuzz
# The fuzzer's compiler, its runtime and the libraries of the project's packages are not all part of
# the normal build; bring them when missing.
packages=(clang-14 libclang-rt-14-dev cmake ninja-build nlohmann-json3-dev libsqlite3-dev libicu-dev libboost-dev
          tcl8.6-dev tk8.6-dev libfontconfig-dev)
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${packages[@]}"
    break
  fi
done
mkdir -p "$out/corpus" "$out/findings"
# The fuzz target is built from the packages' own CMake targets, every one with the sanitizers.
cmake -S . -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="-O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
  -DPINEMOTH_BUILD_FUZZERS=ON -DPINEMOTH_BUILD_TESTS=OFF -DPINEMOTH_BUILD_BENCHMARKS=OFF
cmake --build "$out" --target graphql_fuzzer
exec "$out/bin/graphql_fuzzer" "$out/corpus" fuzz/seeds tests/collection/fixtures \
  -max_total_time="$seconds" -max_len=65536 -dict=fuzz/graphql.dict -artifact_prefix="$out/findings/" -print_final_stats=1 "$@"
