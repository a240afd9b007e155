#!/usr/bin/env bash
# Builds everything and runs the whole test suite (the README's test command).
# SANITIZE=1 runs it built with AddressSanitizer and UndefinedBehaviorSanitizer, from build-sanitize/.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${SANITIZE:-0}" = 1 ]; then
  bash scripts/setup.sh sanitize
  cd build-sanitize
else
  bash scripts/setup.sh test
  cd build
fi
# Tests that open Tk windows need a display; give them a virtual one.
xvfb-run -a -s "-screen 0 1600x1000x24" ctest --output-on-failure --parallel "$(nproc)" --timeout 600
cd ..
# The Windows side: cross-built with mingw-w64 and its tests run under Wine.
bash scripts/test-windows.sh
