#!/bin/sh
# The program started with a browser settings file that it cannot take in ("no-json": not JSON;
# "too-deep": valid JSON nested far too deep): it names the file on standard error and in a window
# of its own, and ends with status 1 once the user has closed that window. Needs a display and
# xdotool.
# Other tests open windows of the same title on the shared display, and this one finds its window
# by title: it takes a display of its own.
if [ -z "${PINEMOTH_OWN_DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  PINEMOTH_OWN_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1024x768x24" sh "$0" "$@"
fi
program=$1
kind=$2
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir -p "$folder/PinemothFree/config"
file="$folder/PinemothFree/config/free_browser.json"
case "$kind" in
  no-json) printf '{' > "$file" ;;
  too-deep)
    head -c 60000 /dev/zero | tr '\0' '[' > "$file"
    head -c 60000 /dev/zero | tr '\0' ']' >> "$file" ;;
  *) echo "unknown kind: $kind" >&2; exit 2 ;;
esac

LOCALAPPDATA="$folder" "$program" 2> "$folder/errors" &
pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Pinemoth Free$' | head -n 1)
if [ -z "$window" ]; then
  kill "$pid" 2>/dev/null
  wait "$pid"
  echo "no window showed the failure" >&2
  exit 1
fi
xdotool windowfocus --sync "$window" key Return
wait "$pid"
code=$?
grep -q free_browser.json "$folder/errors" || { echo "standard error does not name the file" >&2; exit 1; }
[ "$code" -eq 1 ] || { echo "exit status $code" >&2; exit 1; }
