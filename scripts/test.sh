#!/usr/bin/env bash
# Builds everything and runs the whole test suite (the README's test command).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
cd build
# Tests that open Tk windows need a display; give them a virtual one.
xvfb-run -a -s "-screen 0 1600x1000x24" ctest --output-on-failure --parallel "$(nproc)" --timeout 600
cd ..
# The Windows side: cross-built with mingw-w64 and its tests run under Wine.
bash scripts/test-windows.sh
