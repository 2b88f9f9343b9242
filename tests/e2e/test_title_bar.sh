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
  # The frame, and the window's move once it is known, settle first: up to
  # 20 s on a loaded machine, ended as soon as the title bar is reachable.
  local extents="" top=-1 left=0 right=0 x=0 y=0 w=0 from=0 to=0 reachable=
  for _ in $(seq 200); do
    extents=$(xprop -id "$wid" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    info=$(xwininfo -id "$wid")
    x=$(field "Absolute upper-left X"); y=$(field "Absolute upper-left Y"); w=$(field Width)
    if [ -n "$extents" ]; then
      left=$(cut -d, -f1 <<<"$extents"); right=$(cut -d, -f2 <<<"$extents"); top=$(cut -d, -f3 <<<"$extents")
      # The title bar: rows y-top .. y, columns x-left .. x+w+right, on the 1024 x 768 screen.
      from=$((x - left)) to=$((x + w + right))
      [ "$from" -lt 0 ] && from=0
      [ "$to" -gt 1024 ] && to=1024
      if [ $((y - top)) -ge 0 ] && [ "$y" -le 768 ] && [ $((to - from)) -ge 100 ]; then
        reachable=1
        break
      fi
    fi
    sleep 0.1
  done
  [ -n "$extents" ] || fail "the window manager put no frame on"
  [ -n "$reachable" ] || fail "title bar rows $((y - top))..$y, columns $from..$to: not reachable on the screen"
  python3 "$here/close_window.py" "$wid"
  wait "$pid" || fail "the program failed"
  pid=
}

check "top 0" 100 0 600 400
check "far up and left" -2147483648 -2147483648 600 400
check "far down and right" 2147483647 2147483647 2147483647 2147483647
check "left of the screen" -1000 300 600 400
echo "title bar reachable"
