#!/usr/bin/env bash
# The built program under a real X server: its window titled "Quorvel"
# appears, and a picture of it is not blank.
set -euo pipefail
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
report=$("$QUORVEL_SOURCE_DIR/scripts/snapshot.sh" "$QUORVEL_BINARY" "$out/window.png" "$QUORVEL_SNAP")
echo "$report"
colors=$(sed -n 's/^colors=//p' <<<"$report")
size=$(sed -n 's/^size=//p' <<<"$report")
[ -s "$out/window.png" ] || { echo "no picture"; exit 1; }
[ "${colors:-0}" -ge 16 ] || { echo "window looks blank: $colors colours"; exit 1; }
w=${size%x*}; h=${size#*x}
[ "$w" -ge 300 ] && [ "$h" -ge 200 ] || { echo "window too small: $size"; exit 1; }
