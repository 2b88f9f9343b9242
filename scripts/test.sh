#!/usr/bin/env bash
# Runs every test (unit, GUI on the offscreen platform, end-to-end under a
# private Xvfb); exits non-zero when a test fails or none ran.
set -euo pipefail
build=${1:-build}
# Warm the tests' own font cache once, so parallel tests only read it.
FONTCONFIG_FILE="$build/tests/fonts.conf" fc-cache >/dev/null 2>&1 || true
cd "$build"
ctest --output-on-failure --no-tests=error -j "$(nproc)" --timeout 300
