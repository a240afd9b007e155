#!/usr/bin/env bash
# Builds the program and starts it (the README's run command).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh run
# The main window is not built yet: until it is, the program runs its right-to-left self-test, which
# prints nothing itself, so its result is told here.
status=0
build-app/bin/app_free --rtl-self-test "$@" || status=$?
echo "app_free --rtl-self-test: exit status $status (0: passed)"
exit "$status"
