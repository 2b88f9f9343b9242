#!/usr/bin/env bash
# Under a real window manager the frame goes around the stored client area:
# stored bounds that would put the title bar above the screen, or the window
# far off it, still leave a grabbable strip of the title bar on the screen.
set -euo pipefail
command -v openbox >/dev/null || { echo "openbox is not installed"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
. "$here/menu.sh"
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
store=$XDG_CONFIG_HOME/Ostrakane/Quorvel.reg
mkdir -p "$(dirname "$store")"
openbox --config-file /dev/null >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null; [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$XDG_CONFIG_HOME"; true' EXIT
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.05; done

fail() { echo "FAIL ($case): $*" >&2; exit 1; }

# Number of an xwininfo field.
field() { sed -n "s/^ *$1: *\(-\?[0-9]*\).*/\1/p" <<<"$info"; }

check() {   # case left top width height
  case=$1
  printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Ostrakane\\Quorvel\\Settings]\n"Window Left"="%s"\n"Window Top"="%s"\n"Window Width"="%s"\n"Window Height"="%s"\n' \
    "$2" "$3" "$4" "$5" >"$store"
  "$QUORVEL_BINARY" 2>/dev/null &
  pid=$!
  wid=$(main_window "$pid") || wid=
  [ -n "$wid" ] || fail "no window"
  # The frame, and the window's move once it is known, settle first.
  local extents="" top=-1 x=0 y=0 w=0
  for _ in $(seq 50); do
    extents=$(xprop -id "$wid" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    info=$(xwininfo -id "$wid")
    x=$(field "Absolute upper-left X"); y=$(field "Absolute upper-left Y"); w=$(field Width)
    if [ -n "$extents" ]; then
      top=$(cut -d, -f3 <<<"$extents")
      [ $((y - top)) -ge 0 ] && break
    fi
    sleep 0.1
  done
  [ -n "$extents" ] || fail "the window manager put no frame on"
  local left right
  left=$(cut -d, -f1 <<<"$extents"); right=$(cut -d, -f2 <<<"$extents")
  # The title bar: rows y-top .. y, columns x-left .. x+w+right, on the 1024 x 768 screen.
  [ $((y - top)) -ge 0 ] && [ "$y" -le 768 ] || fail "title bar rows $((y - top))..$y are off the screen"
  local from=$((x - left)) to=$((x + w + right))
  [ "$from" -lt 0 ] && from=0
  [ "$to" -gt 1024 ] && to=1024
  [ $((to - from)) -ge 100 ] || fail "only $((to - from)) columns of the title bar on the screen"
  python3 "$here/close_window.py" "$wid"
  wait "$pid" || fail "the program failed"
  pid=
}

check "top 0" 100 0 600 400
check "far up and left" -2147483648 -2147483648 600 400
check "far down and right" 2147483647 2147483647 2147483647 2147483647
check "left of the screen" -1000 300 600 400
echo "title bar reachable"
