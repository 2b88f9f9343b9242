#!/usr/bin/env bash
# The built program under a real X server keeps its settings between runs:
# a run that changes every kind of setting and ends with Exit, then a run
# that ends by closing its window, gives all 24 values back; a run killed
# with SIGKILL leaves the previous file byte for byte; one ended by SIGTERM,
# also with a modal dialog open, stores its changes as Exit does.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
saved=$(mktemp -d)
trap 'rm -rf "$XDG_CONFIG_HOME" "$saved"; [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null; true' EXIT
store=$XDG_CONFIG_HOME/Ostrakane/Quorvel.reg

stage=start
fail() { echo "FAIL ($stage): $*" >&2; [ -f "$store" ] && cat "$store" >&2; exit 1; }

find_window() {
  wid=$(main_window "$pid") || wid=
  if [ -z "$wid" ]; then
    kill -0 "$pid" 2>/dev/null && echo "the program is still running" >&2 || echo "the program has ended" >&2
    cat "$saved/stderr" >&2
    xdotool search --pid "$pid" '' 2>/dev/null | while read -r w; do xwininfo -id "$w" | grep -E 'Map State|geometry|xwininfo' >&2; done
    fail "no window"
  fi
  xdotool windowfocus --sync "$wid"
  sleep 0.3
}

start() {
  "$QUORVEL_BINARY" 2>"$saved/stderr" &
  pid=$!
  find_window
}

# Waits for the program to end by itself.
ended() {
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid"; pid=; return 0; }
    sleep 0.1
  done
  fail "the program did not end"
}

key() { xdotool key --delay 60 "$@"; sleep 0.2; }

. "$here/menu.sh"
menu() { open_menu "$pid" "$1" "$2" || fail "menu alt+$1 did not open"; }

value() { sed -n "s/^\"$1\"=\"\(.*\)\"\r\?$/\1/p" "$store"; }

expect() {
  local got
  got=$(value "$1")
  [ "$got" = "$2" ] || fail "\"$1\" is \"$got\", expected \"$2\""
}

# -- run 1: change every kind of setting, end with File > Exit
stage=run1
start
[ "$(cat "$store")" = "$(printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Ostrakane\\Quorvel]')" ] \
  || fail "the start did not create just the program key"
xdotool windowsize --sync "$wid" 700 500
xdotool windowmove --sync "$wid" 100 50
sleep 0.3
xdotool type --delay 40 "Hello World"
key Tab End BackSpace BackSpace 2 0          # sample size 20
key Tab End                                  # charset: the last row, OEM
key ctrl+b ctrl+u ctrl+t                     # Bold, Underline, Always On Top
stage="run1 after Always On Top"
find_window                                  # a new native window for the new stacking
# Drag the font sample's splitter 40 pixels up: the pane grows from 60 to 100.
# From the bottom: status bar 19, pane 60, then the 3-pixel bar.
height=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
bar=$((height - 19 - 60 - 2))
xdotool mousemove --window "$wid" 300 "$bar" mousedown 1
sleep 0.2
xdotool mousemove --window "$wid" 300 $((bar - 20))
sleep 0.1
xdotool mousemove --window "$wid" 300 $((bar - 40)) mouseup 1
sleep 0.3
menu v m                                     # View > Char Map off
menu v s                                     # View > Font Sample off
menu v t                                     # View > Tools Panel off
menu v p                                     # View > Samples in Each Font's Script off
menu f x                                     # File > Exit
ended

expect "Window Left" 100
expect "Window Top" 50
expect "Window Width" 700
expect "Window Height" 500
expect "FontSample Height" 100
expect "CharMap Height" 103
expect "Sample Text" "Hello World"
expect "Sample Size" 20
expect "Charset" 255
expect "Bold" 1
expect "Italic" 0
expect "Underline" 1
expect "Always On Top" 1
expect "Char Map" 0
expect "Font Sample" 0
expect "Tools Panel" 0
expect "Window State" Normal
expect "Own Script Samples" 0
[ "$(grep -c '^"' "$store")" = 24 ] || fail "not 24 values"
cp "$store" "$saved/run1.reg"

# -- run 2: everything comes back; end by closing the window
stage=run2
start
geometry=$(xdotool getwindowgeometry "$wid")
grep -q "Position: 100,50" <<<"$geometry" || fail "window not back in place: $geometry"
grep -q "Geometry: 700x500" <<<"$geometry" || fail "window not back in size: $geometry"
python3 "$here/close_window.py" "$wid"
ended
# Written back unchanged: all 24 values were applied as stored.
cmp "$saved/run1.reg" "$store" || { diff "$saved/run1.reg" "$store" >&2; fail "values changed across a run"; }

# -- run 3: killed after a change, it stores nothing
stage=run3
start
key ctrl+i
kill -9 "$pid"; wait "$pid" 2>/dev/null || true; pid=
cmp "$saved/run1.reg" "$store" || fail "a killed run changed the file"

# -- run 5: ended by SIGTERM, as at logout, it stores its change like Exit
stage=run5
start
key ctrl+i
kill -TERM "$pid"
ended
expect "Italic" 1
diff <(grep -v '^"Italic"' "$saved/run1.reg") <(grep -v '^"Italic"' "$store") >&2 || fail "SIGTERM changed other values"

# -- run 6: SIGTERM while a modal dialog is open still ends the run and stores
stage=run6
start
key ctrl+i
menu v o                                     # View > Options...
kill -TERM "$pid"
ended
expect "Italic" 0
[ "$(grep -c '^"' "$store")" = 24 ] || fail "not 24 values"

# -- run 4: a first run killed leaves only the program key
stage=run4
rm -rf "$XDG_CONFIG_HOME/Ostrakane"
start
kill -9 "$pid"; wait "$pid" 2>/dev/null || true; pid=
[ "$(cat "$store")" = "$(printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Ostrakane\\Quorvel]')" ] \
  || fail "a killed first run left more than the program key"
echo "settings kept across runs"
