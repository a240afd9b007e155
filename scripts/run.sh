#!/usr/bin/env bash
# Builds the program and starts it (the README's run command).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --no-test-packages
exec build/bin/app_free "$@"
