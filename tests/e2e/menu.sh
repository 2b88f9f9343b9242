# Window and menu helpers for the end-to-end scripts, sourced by them.

# on_accessibility_bus SCRIPT ARGS...: skips the test (77) when the tools
# for reading the window over AT-SPI are missing (python modules named in
# QUORVEL_PYTHON_MODULES besides pyatspi), and otherwise runs SCRIPT again on
# a session bus of its own, gone with it.
on_accessibility_bus() {
  local tool
  for tool in dbus-run-session xdotool /usr/bin/python3 /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
  done
  local modules=pyatspi${QUORVEL_PYTHON_MODULES:+,$QUORVEL_PYTHON_MODULES}
  /usr/bin/python3 -c "import $modules" 2>/dev/null || { echo "SKIP: python3 module(s) $modules missing"; exit 77; }
  if [ -z "${QUORVEL_PRIVATE_BUS:-}" ]; then
    QUORVEL_PRIVATE_BUS=1 exec dbus-run-session -- bash "$@"
  fi
}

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
