#!/usr/bin/env bash
# The installed program under a real X server: F1 opens the help viewer on
# the help file installed beside it, and ending the program closes the
# viewer with it.
set -euo pipefail
. "$(cd "$(dirname "$0")/../e2e" && pwd)/menu.sh"
work=$(mktemp -d)
pid=
# SIGTERM ends the program as Exit does: its settings are written before it goes.
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

cmake --install "$QUORVEL_BUILD_DIR" --prefix "$work/prefix" >/dev/null
help=$work/prefix/share/quorvel/Quorvel.hlp
[ -f "$help" ] || { echo "help file not installed at $help"; exit 1; }
# Mark the installed copy, so the viewer's title tells which file it read.
sed -i 's|<title>Quorvel Help</title>|<title>Installed Quorvel Help</title>|' "$help"

mkdir "$work/config"
XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache "$work/prefix/bin/quorvel" &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quorvel$' | head -n 1)
xdotool windowfocus --sync "$wid"
sleep 0.5
xdotool key F1
helpwid=$(timeout 10 xdotool search --sync --name '^Installed Quorvel Help$' | head -n 1) \
    || { echo "F1 opened no help window on the installed file"; exit 1; }
report=$("$QUORVEL_SNAP" "$helpwid" "$work/help.png")
colors=$(sed -n 's/^colors=//p' <<<"$report")
[ "${colors:-0}" -ge 3 ] || { echo "help window looks blank: $report"; exit 1; }

# File > Exit from the main window; the viewer goes with the program.
xdotool windowfocus --sync "$wid"
sleep 0.3
open_menu "$pid" f x || { echo "the File menu did not open"; exit 1; }
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "the program did not end"; exit 1
fi
wait "$pid" || { echo "the program failed: $?"; exit 1; }
pid=
if xdotool search --name '^Installed Quorvel Help$' >/dev/null 2>&1; then
  echo "help window outlived the program"; exit 1
fi
echo "ok"
