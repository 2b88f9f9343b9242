#!/usr/bin/env bash
# Runs every test (unit, GUI on the offscreen platform, end-to-end under a
# private Xvfb, the fuzz targets); exits non-zero when a test fails or none ran.
set -euo pipefail
build=${1:-build}
# Warm the tests' own font cache once, so parallel tests only read it.
FONTCONFIG_FILE="$build/tests/fonts.conf" fc-cache >/dev/null 2>&1 || true
cd "$build"
# Two tests run per core: most of them wait on a program or a server. A fuzz
# target keeps a core busy for its fixed time, so it takes two of the slots.
ctest --output-on-failure --no-tests=error -j $((2 * $(nproc))) --timeout 300
