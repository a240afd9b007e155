#!/usr/bin/env bash
# Builds the program and starts it (the README's run command). Arguments are handed to the
# program, e.g. --rtl-self-test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh run
exec build-app/bin/app_free "$@"
