# Menu helpers for the end-to-end scripts, sourced by them.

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
