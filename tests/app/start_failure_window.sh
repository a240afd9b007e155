#!/bin/sh
# The program started with a browser settings file that it cannot take in ("no-json": not JSON;
# "too-deep": valid JSON nested far too deep): it names the file on standard error and in a window
# of its own, and ends with status 1 once the user has closed that window. Needs Xvfb and xdotool:
# it runs on a display of its own.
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

# A display of its own: the key pressed below must not reach, nor lose its focus to, the windows of
# tests that run beside this one.
display=$(( 200 + $$ % 500 ))
server=""
while [ -z "$server" ] && [ "$display" -lt 1000 ]; do
  Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  candidate=$!
  waited=0
  while [ ! -S "/tmp/.X11-unix/X$display" ] && kill -0 "$candidate" 2>/dev/null && [ "$waited" -lt 50 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  if kill -0 "$candidate" 2>/dev/null && [ -S "/tmp/.X11-unix/X$display" ]; then
    server=$candidate
  else
    kill "$candidate" 2>/dev/null
    display=$((display + 1))
  fi
done
[ -n "$server" ] || { echo "no display of its own" >&2; exit 1; }
trap 'kill "$server" 2>/dev/null; rm -rf "$folder"' EXIT
export DISPLAY=":$display"

LOCALAPPDATA="$folder" "$program" 2> "$folder/errors" &
pid=$!
window=""
tries=0
while [ -z "$window" ] && [ "$tries" -lt 100 ]; do
  window=$(xdotool search --onlyvisible --pid "$pid" --name '^Pinemoth Free$' 2>/dev/null | head -n 1)
  [ -n "$window" ] || sleep 0.2
  tries=$((tries + 1))
done
if [ -z "$window" ]; then
  kill "$pid" 2>/dev/null
  wait "$pid"
  echo "no window showed the failure" >&2
  exit 1
fi
# A Return that comes before the window has taken the focus for itself is lost, and a focus that
# the window moves on its own can keep a synchronous focus change waiting: each press is bounded,
# and Return is pressed again until the window is gone.
presses=0
while xdotool search --pid "$pid" --name '^Pinemoth Free$' >/dev/null 2>&1 && [ "$presses" -lt 20 ]; do
  timeout 10 xdotool windowfocus --sync "$window" key Return >/dev/null 2>&1
  presses=$((presses + 1))
  sleep 0.5
done
if xdotool search --pid "$pid" --name '^Pinemoth Free$' >/dev/null 2>&1; then
  kill "$pid" 2>/dev/null
  wait "$pid"
  echo "the window did not close on Return" >&2
  exit 1
fi
wait "$pid"
code=$?
grep -q free_browser.json "$folder/errors" || { echo "standard error does not name the file" >&2; exit 1; }
[ "$code" -eq 1 ] || { echo "exit status $code" >&2; exit 1; }
