#!/usr/bin/env bash
# Starts the program folder's app_free.exe under Wine, as a user would, in both modes:
#   - the self-test ends with status 0 and prints nothing;
#   - the main window is built (its per-user database made, the window shown under its title), and
#     a close request (taskkill without /f) ends the program with status 0 and nothing on standard
#     error.
# Needs the Wine prefix and the display of scripts/test-windows.sh, and xdotool.
# Usage: windows_start_test.sh <program folder>
set -uo pipefail
folder=$1
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

wine "$folder/app_free.exe" --rtl-self-test </dev/null >"$scratch/self-test.out" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "the self-test ended with status $status"
[ ! -s "$scratch/self-test.out" ] || fail "the self-test printed: $(cat "$scratch/self-test.out")"

# Wine sets LOCALAPPDATA itself, to a folder of its prefix; the program's data goes there, and is
# removed again afterwards.
local_app_data=$(winepath -u "$(wine cmd /c echo %LOCALAPPDATA% | tr -d '\r')")
data="$local_app_data/PinemothFree"
[ ! -e "$data" ] || fail "$data is there before the program has run"
wine "$folder/app_free.exe" </dev/null >"$scratch/window.out" 2>"$scratch/window.err" &
program=$!
window=""
for _ in $(seq 1 300); do
  window=$(xdotool search --onlyvisible --name '^Pinemoth \| Smart Reel Selection$' 2>/dev/null | head -n 1)
  [ -z "$window" ] && kill -0 "$program" 2>/dev/null || break
  sleep 0.2
done
if [ -z "$window" ]; then
  fail "no main window showed: $(cat "$scratch/window.err")"
  kill "$program" 2>/dev/null
else
  [ -f "$data/data/free_reels.db" ] || fail "the main window made no database"
  wine taskkill /im app_free.exe >/dev/null 2>&1
fi
wait "$program"
status=$?
[ -z "$window" ] || [ "$status" -eq 0 ] || fail "the closed program ended with status $status"
[ ! -s "$scratch/window.err" ] || fail "the program wrote to standard error: $(cat "$scratch/window.err")"
rm -rf "$data"

if [ "$failures" -gt 0 ]; then
  echo "Program folder under Wine: $failures checks failed"
  exit 1
fi
echo "Program folder under Wine: both starts passed"
