#!/usr/bin/env bash
# Builds the Windows side (scripts/build-windows.sh) and runs every Windows test program under Wine,
# in a fresh Wine prefix and under a virtual display for the window tests. Called by test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"
bash scripts/build-windows.sh

# A fresh prefix for every run, so that no state of an earlier run (registry, fonts, files) counts.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/pinemoth-wine.XXXXXX")
cleanup() {
  WINEPREFIX="$scratch/prefix" wineserver -k >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT
export WINEPREFIX="$scratch/prefix" WINEARCH=win64 WINEDEBUG=-all
# No prompts for Wine's Mono and Gecko, which nothing here needs.
export WINEDLLOVERRIDES="mscoree=;mshtml="
wineboot --init >/dev/null 2>&1
wineserver -w

# The fonts of the Windows interface are not in a Wine prefix; Debian's fonts stand in for them, in
# the prefix's Fonts folder and under the Windows names: DejaVu Sans for Segoe UI, since like Segoe
# UI it has Arabic letters (and their presentation forms), the Noto fonts for Devanagari and CJK.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
for font in /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf \
  /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf \
  /usr/share/fonts/truetype/noto/NotoSans-Regular.ttf \
  /usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf \
  /usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf \
  /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc; do
  [ -f "$font" ] && ln -sf "$font" "$fonts/"
done
replacements='HKCU\Software\Wine\Fonts\Replacements'
wine reg add "$replacements" /v "Segoe UI" /d "DejaVu Sans" /f >/dev/null 2>&1
wine reg add "$replacements" /v "Nirmala UI" /d "Noto Sans Devanagari" /f >/dev/null 2>&1
wine reg add "$replacements" /v "Microsoft YaHei" /d "Noto Sans CJK SC" /f >/dev/null 2>&1
wineserver -w

# The tests learn that they run under Wine (some behaviours of Linux programs started from Windows
# ones cannot be seen there), and find a Chromium that a Windows program can start: Wine starts a
# Linux program, but no shell script.
export PINEMOTH_UNDER_WINE=1
export PINEMOTH_CHROMIUM_LAUNCHER="$repo/build-win/native/chromium-headless"

# The program folder as it ships: its files and resources, checked on this machine.
package_status=0
bash tests/package/windows_package_test.sh dist/PinemothFree-win64 build-win || package_status=$?

cd build-win
# Wine's own background programs (services, the desktop window) start with the first Windows
# program of a session and keep its standard output and error open until the session ends, so
# ctest would wait out the limit of a test that has long finished. They are started here instead,
# away from every pipe of ctest, by a program that keeps the session open while the tests run.
# The screen holds the window at 150 % (1860 x 1200), which Wine would otherwise shrink to the screen.
xvfb-run -a -s "-screen 0 2048x1536x24" sh -c '
  setsid sh -c "sleep 7200 | wine cmd /c pause" </dev/null >/dev/null 2>&1 &
  keeper=$!
  status=0
  # The shipped folder itself, started under Wine before the tests run.
  bash "$2/tests/package/windows_start_test.sh" "$2/dist/PinemothFree-win64" || status=$?
  ctest --output-on-failure --parallel "$1" --timeout 2400 || status=$?
  kill -- -"$keeper" 2>/dev/null || true
  exit "$status"' sh "${PINEMOTH_JOBS:-4}" "$repo" || status=$?
[ "$package_status" -eq 0 ] || status=$package_status

# Each Windows test program runs as one CTest test, which hides the cases it skipped; name them,
# each with the reason it gave.
awk '/: Skipped$/ { reason = ""; taking = 1; next }
  /^\[  SKIPPED \] [^ ]+ \(/ { if (taking) printf "  %s: %s\n", $4, reason; taking = 0; next }
  taking { reason = reason (reason == "" ? "" : " ") $0 }' Testing/Temporary/LastTest.log >skipped.txt || true
echo "Cases skipped under Wine: $(wc -l <skipped.txt)"
cat skipped.txt
exit "${status:-0}"
