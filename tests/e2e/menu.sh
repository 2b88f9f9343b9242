# Window and menu helpers for the end-to-end scripts, sourced by them.

# main_window PID: prints the id of process PID's main window once it is on
# screen; fails when none comes within 40 s (generous: a loaded 2-core
# machine may take a while to start the program).
main_window() {
  local w
  for _ in $(seq 400); do
    w=$(xdotool search --onlyvisible --pid "$1" --name '^Quorvel$' 2>/dev/null | head -1) || true
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}

# The number of visible windows of process PID.
visible_windows() { xdotool search --onlyvisible --pid "$1" '' 2>/dev/null | wc -l; }

# open_menu PID KEY ITEM: opens a menu of process PID with Alt+KEY and sends
# ITEM once the menu is on screen, so a slow machine never sends the item's
# letter to the window instead. Fails when the menu does not open.
open_menu() {
  local before
  before=$(visible_windows "$1")
  xdotool key "alt+$2"
  for _ in $(seq 50); do [ "$(visible_windows "$1")" -gt "$before" ] && break; sleep 0.1; done
  [ "$(visible_windows "$1")" -gt "$before" ] || return 1
  xdotool key --delay 60 "$3"
  sleep 0.2
}
