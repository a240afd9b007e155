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
  # names the private font's family for Windows' text output (below)
  python3-fonttools
)
if [ "$purpose" != "run" ]; then
  packages+=(
    # tests and benchmarks
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    # the real browser and display that the tests drive
    chromium xvfb xauth
    # real pointer input for the window tests, on a display of their own
    xdotool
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

# npm, for the font below: the machine's own Node.js often brings it; Debian's packages otherwise.
if ! command -v npm >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends nodejs npm
fi

# The private Persian font, from its npm package, into .fonts/ (the build copies it to assets/).
font_package="vazir-font@30.1.0"
if [ ! -f .fonts/node_modules/vazir-font/dist/Farsi-Digits/Vazir-Medium-FD.ttf ]; then
  # Without the font the program still runs, in Tk's default font, as it does when the font cannot
  # be registered; so a registry that cannot be reached is a warning, not the end of the build.
  npm install --no-save --no-audit --no-fund --prefix "$PWD/.fonts" "$font_package" ||
    echo "Warning: could not install $font_package from npm; Persian text will use the default font." >&2
fi

# The program asks for the family "Vazir FD". Fontconfig finds the Medium file under that name (its
# typographic family), but Windows' text output, which Tk uses there, knows a font only by its
# legacy family name, "Vazir Medium FD" in this file. The copy that the build ships names its
# legacy family "Vazir FD" too, with nothing else of the file changed.
font_source=.fonts/node_modules/vazir-font/dist/Farsi-Digits/Vazir-Medium-FD.ttf
font_shipped=.fonts/Vazir-Medium-FD.ttf
if [ -f "$font_source" ] && { [ ! -f "$font_shipped" ] || [ "$font_source" -nt "$font_shipped" ]; }; then
  # Debian's own Python, which python3-fonttools belongs to (a python3 earlier on PATH may lack it)
  /usr/bin/python3 - "$font_source" "$font_shipped" <<'PY'
import sys
from fontTools.ttLib import TTFont

font = TTFont(sys.argv[1])
for record in font["name"].names:
    if record.nameID == 1:
        record.string = "Vazir FD"
font.save(sys.argv[2])
PY
fi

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
