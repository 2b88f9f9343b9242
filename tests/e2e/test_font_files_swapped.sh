#!/usr/bin/env bash
# The built program under a real X server, with a font folder of its own
# holding one font: the font's file replaced while it is shown by a FIFO, a
# folder, a device (a link to /dev/zero), a socket or a file that never stops
# growing, then every view repainted (typing into the sample text) - the
# program goes on taking keys and SIGTERM ends it with its settings written.
# A FIFO in the font folder at the start: the window opens all the same.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_font=/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf
[ -f "$source_font" ] || { echo "SKIP: $source_font is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null; [ -n "${grower:-}" ] && kill "$grower" 2>/dev/null; true' EXIT
export XDG_CONFIG_HOME=$work/config
export FONTCONFIG_FILE=$work/fonts.conf
fonts=$work/fonts
font=$fonts/shown.ttf
store=$XDG_CONFIG_HOME/Ostrakane/Quorvel.reg
cat >"$FONTCONFIG_FILE" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig><dir>$fonts</dir><cachedir>$work/cache</cachedir></fontconfig>
EOF

. "$here/menu.sh"
stage=start
fail() { echo "FAIL ($stage): $*" >&2; cat "$work/stderr" >&2 2>/dev/null; exit 1; }

start() {
  rm -rf "$fonts" "$XDG_CONFIG_HOME" "$work/cache"
  mkdir -p "$fonts"
  cp "$source_font" "$font"
  "$@"
  "$QUORVEL_BINARY" 2>"$work/stderr" &
  pid=$!
  wid=$(main_window "$pid") || fail "no window"
  xdotool windowfocus --sync "$wid"
  sleep 0.3
}

# SIGTERM ends the run within 10 s, and the settings hold the sample text typed.
ends_with_settings() {
  kill -TERM "$pid"
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "SIGTERM did not end the run"
  wait "$pid" || true
  pid=
  grep -q "^\"Sample Text\"=\"$1\"" "$store" || { cat "$store" >&2 || true; fail "the settings do not hold \"$1\""; }
}

swap_in() {
  rm -f "$font"
  case "$1" in
    fifo) mkfifo "$font" ;;
    folder) mkdir "$font" ;;
    device) ln -s /dev/zero "$font" ;;
    socket) python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$font" ;;
    growing)
      : >"$font"
      (while :; do head -c 65536 /dev/zero; sleep 0.01; done >>"$font") &
      grower=$! ;;
  esac
}

for kind in fifo folder device socket growing; do
  stage=$kind
  start true
  xdotool type --delay 40 "Ab"
  sleep 0.3
  swap_in "$kind"
  # Every view repaints at each key, the font's file opened anew.
  xdotool type --delay 40 "cd"
  xdotool key --delay 60 Tab Tab Tab Down Up
  sleep 0.5
  ends_with_settings "Abcd"
  [ -n "${grower:-}" ] && { kill "$grower"; wait "$grower" 2>/dev/null || true; grower=; }
done

stage="fifo in the font folder at the start"
start mkfifo "$fonts/x.ttf"
xdotool type --delay 40 "Ef"
sleep 0.3
ends_with_settings "Ef"

# Update Fonts reads the font folders again, FIFO and all: the window goes on
# taking keys, and SIGTERM ends it.
stage="update fonts with a fifo in the font folder"
start mkfifo "$fonts/x.ttf"
xdotool key --delay 60 ctrl+d
xdotool type --delay 40 "Gh"
sleep 0.5
ends_with_settings "Gh"
echo "PASS"
