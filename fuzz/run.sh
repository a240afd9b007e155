#!/usr/bin/env bash
# Builds the GraphQL fuzzer with clang 14 (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs it. Usage: bash fuzz/run.sh [seconds, default 600] [extra libFuzzer options...]
# Findings land in build-fuzz/findings/, the growing corpus in build-fuzz/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
shift || true
out=build-fuzz
# The fuzzer's compiler and runtime are not part of the normal build; bring them when missing.
for p in clang-14 libclang-rt-14-dev libicu-dev libsqlite3-dev nlohmann-json3-dev; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends clang-14 libclang-rt-14-dev \
      libicu-dev libsqlite3-dev nlohmann-json3-dev
    break
  fi
done
mkdir -p "$out/corpus" "$out/findings"
sources=(
  fuzz/graphql_fuzzer.cpp
  src/common/lenient.cpp src/common/json_form.cpp src/common/console.cpp src/common/web_origin.cpp
  src/collection/graphql_parser.cpp
  src/free_core/basic_classifier.cpp src/free_core/iso_time.cpp src/free_core/free_validation.cpp
  src/free_core/free_database.cpp src/free_core/sqlite_connection.cpp
)
clang++-14 -std=c++20 -O1 -g -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Isrc "${sources[@]}" -licuuc -lsqlite3 -o "$out/graphql_fuzzer"
exec "$out/graphql_fuzzer" "$out/corpus" fuzz/seeds tests/collection/fixtures \
  -max_total_time="$seconds" -max_len=65536 -dict=fuzz/graphql.dict -artifact_prefix="$out/findings/" -print_final_stats=1 "$@"
