#!/usr/bin/env bash
# Starts the built Quorvel. With no display, starts it under a private Xvfb,
# saves a screenshot of its main window, prints the screenshot's path, exits.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/app/quorvel"
fi
shot=${QUORVEL_SCREENSHOT:-$build/quorvel-screenshot.png}
"$top/tests/e2e/with-xvfb.sh" "$top/scripts/snapshot.sh" "$build/app/quorvel" "$shot" \
  "$build/tests/support/quorvel_snap"
echo "No display: Quorvel ran under a private X server. Screenshot of its main window:"
echo "$shot"
