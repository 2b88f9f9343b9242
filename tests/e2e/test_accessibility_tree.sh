#!/usr/bin/env bash
# The built program's accessible tree as a screen reader reads it over
# AT-SPI, on a private session bus with its own accessibility bus: the font
# list and its header, the tool bar, the character map's table of 224 named
# cells, the sample pane named by what it shows, the cell the keys make
# current focused and selected, and (opened with F10 and the arrow keys)
# the Options dialog's boxes named by their labels.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/menu.sh"
on_accessibility_bus "$0" "$@"
launcher=/usr/libexec/at-spi-bus-launcher

XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
log=$(mktemp)
cleanup() {
  # SIGTERM ends the program as Exit does: its settings are written before it goes.
  [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [ -n "${bus:-}" ] && kill "$bus" 2>/dev/null
  rm -rf "$XDG_CONFIG_HOME" "$log"
  true
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; cat "$log" >&2; exit 1; }

"$launcher" --launch-immediately 2>>"$log" &
bus=$!
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$QUORVEL_BINARY" 2>>"$log" &
pid=$!

wid=$(main_window "$pid") || wid=
[ -n "$wid" ] || fail "no window"

/usr/bin/python3 "$here/read_accessibility.py" main || fail "main window"

# From the sample text box, Tab reaches the map after the size box, the
# charset box and the font list; Right makes the second cell current.
xdotool windowfocus --sync "$wid"
sleep 0.3
for k in Tab Tab Tab Tab Right; do xdotool key "$k"; sleep 0.2; done
/usr/bin/python3 "$here/read_accessibility.py" map || fail "map under the keyboard"

# View > Options... from the keyboard: F10 opens File, Right goes on to
# View, Up wraps round to its last item.
for k in F10 Right Up Return; do xdotool key "$k"; sleep 0.3; done
/usr/bin/python3 "$here/read_accessibility.py" options || fail "Options dialog"
