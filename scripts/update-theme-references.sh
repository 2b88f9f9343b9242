#!/usr/bin/env bash
# Stores the light theme's pictures of the build at hand as the references
# tests/app/test_theme compares with (tests/app/fixtures/light-theme), after a
# change that is meant to alter them. Usage: update-theme-references.sh [BUILD]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
cmake --build "$build" --target test_theme
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
# The environment the test runs in (quorvel_test in tests/CMakeLists.txt).
FONTCONFIG_FILE="$build/tests/fonts.conf" fc-cache >/dev/null 2>&1 || true
QT_QPA_PLATFORM=offscreen FONTCONFIG_FILE="$build/tests/fonts.conf" XDG_CONFIG_HOME="$config" \
    XDG_DATA_DIRS="$build/share:/usr/local/share:/usr/share" QUORVEL_SOURCE_DIR="$top" \
    "$build/tests/app/test_theme" --write-references
git -C "$top" status --short -- tests/app/fixtures/light-theme
