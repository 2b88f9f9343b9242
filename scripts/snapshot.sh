#!/usr/bin/env bash
# snapshot.sh PROGRAM OUT.png SNAP-TOOL: under the current DISPLAY, starts
# PROGRAM with a settings directory of its own, waits for its window titled
# "Quorvel", saves a picture of that window and ends the program.
set -euo pipefail
program=$1 out=$2 snap=$3
config=$(mktemp -d)
XDG_CONFIG_HOME=$config "$program" &
pid=$!
# SIGTERM ends the program as Exit does, writing its settings: wait for
# that before its settings directory goes.
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$config"' EXIT
wid=$(timeout 20 xdotool search --sync --name '^Quorvel$' | head -n 1)
# Let the first paint finish.
sleep 1
"$snap" "$wid" "$out"
