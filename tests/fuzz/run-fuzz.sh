#!/usr/bin/env bash
# Builds a fuzz target with clang (libFuzzer + AddressSanitizer + UBSan,
# apart from the g++ build) and runs it for a bounded time over its seed
# corpus, tests/fuzz/corpus/TARGET. Usage: run-fuzz.sh SOURCE_DIR WORK_DIR TARGET [SECONDS]
set -euo pipefail
src=$1 work=$2 target=$3 seconds=${4:-10}
command -v clang++ >/dev/null || { echo "clang++ is not installed"; exit 77; }
maxlen=4096
case $target in
  regfile)
    sources="settings/RegistryHive.cpp settings/SettingsFile.cpp settings/Settings.cpp settings/TitleBarReach.cpp fontlist/IntegerParse.cpp fontlist/CharsetTable.cpp"
    qt=Qt6Core ;;
  integerparse) sources="fontlist/IntegerParse.cpp" qt=Qt6Core ;;
  codepage) sources="text/CodePage.cpp" qt=Qt6Core ;;
  helpfile) sources="dialogs/HelpFile.cpp" qt=Qt6Gui ;;
  # Seeds are small real fonts (subsets of TrueType, CFF and Arabic fonts, a
  # symbol font); a font needs more room than a settings file.
  sfntmetrics) sources="text/SfntMetrics.cpp" qt=Qt6Core maxlen=65536 ;;
  # The seed is a cache file the program wrote for a few TrueType and Type 1 fonts.
  metricscache) sources="text/MetricsCache.cpp" qt="Qt6Core freetype2" maxlen=65536 ;;
  fontinfo)
    sources="text/FontFileInfo.cpp text/SfntTables.cpp text/NameTable.cpp text/CmapCoverage.cpp text/FvarTable.cpp text/LayoutFeatures.cpp text/ScriptCoverage.cpp"
    qt="Qt6Core icu-uc" maxlen=65536 ;;
  fontfile) sources="text/TextEngine.cpp text/TextShaper.cpp text/ShapedRunCache.cpp text/GlyphRasteriser.cpp text/GlyphBlocks.cpp text/GlyphCache.cpp text/RenderAhead.cpp text/Compositor.cpp text/FaceCache.cpp text/FileWindow.cpp" qt="Qt6Gui freetype2 harfbuzz" maxlen=65536 ;;
  *) echo "no fuzz target $target" >&2; exit 2 ;;
esac
mkdir -p "$work/corpus"
cp -n "$src/tests/fuzz/corpus/$target"/* "$work/corpus/" 2>/dev/null || true
# shellcheck disable=SC2046,SC2086
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$src" -I"$src/tests" $(pkg-config --cflags $qt) \
    "$src/tests/fuzz/fuzz_$target.cpp" $(printf "$src/%s " $sources) \
    $(pkg-config --libs $qt) -o "$work/fuzz_$target"
cd "$work"
# Every seed, the regression inputs among them, runs first; then new inputs
# for the rest of the time. Leak checking is off: Qt's static data outlives
# the run. libFuzzer's own exit code for a fault (77) is the tests' code for
# a skip, so a fault or a timeout exits 1 instead.
ASAN_OPTIONS=detect_leaks=0 ./"fuzz_$target" -max_total_time="$seconds" -error_exitcode=1 -timeout_exitcode=1 -max_len="$maxlen" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 corpus
