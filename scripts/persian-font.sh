#!/usr/bin/env bash
# Prepares the private Persian font in .fonts/Vazir-Medium-FD.ttf, from which every build copies it
# into assets/: fetched from its npm package, its legacy family renamed for Windows (below).
#   persian-font.sh             without the font the program still runs, in Tk's default font, so a
#                               registry that cannot be reached is a warning
#   persian-font.sh --required  the Windows package ships the font: no font is an error
# Installs npm and python3-fonttools when they are missing. Called by setup.sh and build-windows.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
required=0
[ "${1:-}" = "--required" ] && required=1

font_package="vazir-font@30.1.0"
font_source=.fonts/node_modules/vazir-font/dist/Farsi-Digits/Vazir-Medium-FD.ttf
font_shipped=.fonts/Vazir-Medium-FD.ttf

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
install_packages() {
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout=600 "$@"
}
# Debian's own Python, which python3-fonttools belongs to (a python3 earlier on PATH may lack it).
if ! /usr/bin/python3 -c 'import fontTools' >/dev/null 2>&1; then
  install_packages python3-fonttools
fi
# npm: the machine's own Node.js often brings it; Debian's packages otherwise.
if [ ! -f "$font_source" ] && ! command -v npm >/dev/null 2>&1; then
  install_packages nodejs npm
fi

if [ ! -f "$font_source" ]; then
  if ! npm install --no-save --no-audit --no-fund --prefix "$PWD/.fonts" "$font_package"; then
    if [ "$required" = 1 ]; then
      echo "Error: could not install $font_package from npm; the Windows package needs its Persian font." >&2
      exit 1
    fi
    echo "Warning: could not install $font_package from npm; Persian text will use the default font." >&2
    exit 0
  fi
fi

# The program asks for the family "Vazir FD". Fontconfig finds the Medium file under that name (its
# typographic family), but Windows' text output, which Tk uses there, knows a font only by its
# legacy family name, "Vazir Medium FD" in this file. The copy that the build ships names its
# legacy family "Vazir FD" too, with nothing else of the file changed.
if [ ! -f "$font_shipped" ] || [ "$font_source" -nt "$font_shipped" ]; then
  /usr/bin/python3 - "$font_source" "$font_shipped.tmp" <<'PY'
import sys
from fontTools.ttLib import TTFont

font = TTFont(sys.argv[1])
for record in font["name"].names:
    if record.nameID == 1:
        record.string = "Vazir FD"
font.save(sys.argv[2])
PY
  mv "$font_shipped.tmp" "$font_shipped"
fi
