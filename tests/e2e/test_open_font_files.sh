#!/usr/bin/env bash
# Font files named on the command line, as the desktop entry's `%F` passes
# them, read back over AT-SPI as a screen reader reads the window: the
# first file's family is the current font; files that are no fonts are named
# in one error box, and the good file among them is still shown.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/menu.sh"
QUORVEL_PYTHON_MODULES=fontTools on_accessibility_bus "$0" "$@"
launcher=/usr/libexec/at-spi-bus-launcher

work=$(mktemp -d)
XDG_CONFIG_HOME=$work/config
export XDG_CONFIG_HOME
log=$work/log
pid=
stop() {
  # SIGTERM ends the program as Exit does, a message box open or not.
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  pid=
  true
}
cleanup() {
  stop
  [ -n "${bus:-}" ] && kill "$bus" 2>/dev/null
  rm -rf "$work"
  true
}
trap cleanup EXIT
fail() { echo "FAIL ($case): $*" >&2; cat "$log" >&2; exit 1; }

case=setup
fonts=$work/fonts
/usr/bin/python3 "$QUORVEL_SOURCE_DIR/tests/fontfiles/make-font-files.py" "$fonts" >>"$log" 2>&1 || fail "no font files"

"$launcher" --launch-immediately 2>>"$log" &
bus=$!

start() {
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$QUORVEL_BINARY" "$@" 2>>"$log" &
  pid=$!
  main_window "$pid" >/dev/null || fail "no window"
}

# case FAMILY FILE...: the program started with FILE... shows FAMILY.
shows() {
  case=$1; shift
  local family=$1; shift
  start "$@"
  /usr/bin/python3 "$here/read_accessibility.py" current "$family" >>"$log" || fail "not shown"
  stop
}

shows "TrueType" "Opened TrueType" "$fonts/OpenedTrueType.ttf"
shows "WOFF2" "Opened Woff Two" "$fonts/OpenedWoff2.woff2"
shows "collection" "Opened Pair One" "$fonts/OpenedPair.ttc"
# A path relative to the folder the program starts in, as a shell passes it.
cd "$work"
shows "relative path" "Opened Cff" fonts/OpenedCff.otf

case="bad files"
start "$fonts/NotAFont.ttf" "$fonts/OpenedTrueType.ttf" "$fonts/Truncated.ttf"
/usr/bin/python3 "$here/read_accessibility.py" error \
  "Cannot open 'NotAFont.ttf': not a font file" "Cannot open 'Truncated.ttf': a damaged font file" >>"$log" || fail "the error box"
/usr/bin/python3 "$here/read_accessibility.py" current "Opened TrueType" >>"$log" || fail "the good file not shown"
stop
echo "ok"
