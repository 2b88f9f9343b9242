#!/usr/bin/env bash
# Runs every test (unit, GUI on the offscreen platform, end-to-end under a
# private Xvfb, the fuzz targets); exits non-zero when a test fails or none ran.
set -euo pipefail
build=${1:-build}
# Warm the tests' own font cache once, so parallel tests only read it.
FONTCONFIG_FILE="$build/tests/fonts.conf" fc-cache >/dev/null 2>&1 || true
cd "$build"
# The fuzz targets keep a core busy each for their fixed time, so at most one
# per core runs (each takes one of the "cpus" slots); the other tests, which
# mostly wait on a program or a server, run beside them, twice as many.
cores=$(nproc)
resources=$(mktemp)
trap 'rm -f "$resources"' EXIT
printf '{"version": {"major": 1, "minor": 0}, "local": [{"cpus": [{"id": "0", "slots": %d}]}]}\n' "$cores" >"$resources"
ctest --output-on-failure --no-tests=error -j $((2 * cores)) --resource-spec-file "$resources" --timeout 300
