#!/usr/bin/env bash
# Builds one of the font fuzzers with clang (libFuzzer + AddressSanitizer +
# UBSan, apart from the g++ build) and runs it for a bounded time over seeds
# made from the tests' fonts. Usage: run-font-fuzz.sh SOURCE_DIR WORK_DIR
# TARGET [SECONDS], TARGET being fuzz_sfntmetrics or fuzz_fontfile.
set -euo pipefail
src=$1 work=$2 target=$3 seconds=${4:-10}
command -v clang++ >/dev/null || { echo "clang++ is not installed"; exit 77; }
mkdir -p "$work/corpus-$target"
corpus=$work/corpus-$target
cp -n "$src"/tests/platform/fixtures/SymbolTest.ttf "$corpus/" 2>/dev/null || true
# Small real fonts: TrueType with layout tables, and CFF.
if /usr/bin/python3 -c 'import fontTools' 2>/dev/null; then
    for font in /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf \
                /usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf; do
        seed=$corpus/seed-$(basename "$font")
        [ -e "$font" ] && [ ! -e "$seed" ] && /usr/bin/python3 -m fontTools.subset "$font" \
            --text="Hamb fi" --layout-features='*' --output-file="$seed" 2>/dev/null || true
    done
fi
case $target in
fuzz_sfntmetrics) sources=("$src"/platform/SfntMetrics.cpp) libs=() ;;
fuzz_fontfile) sources=("$src"/platform/TextEngine.cpp "$src"/platform/FaceCache.cpp)
               libs=(Qt6Gui freetype2 harfbuzz) ;;
*) echo "unknown target $target"; exit 2 ;;
esac
# shellcheck disable=SC2046
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$src" $(pkg-config --cflags Qt6Core ${libs[@]+"${libs[@]}"}) \
    "$src/tests/fuzz/$target.cpp" "${sources[@]}" \
    $(pkg-config --libs Qt6Core ${libs[@]+"${libs[@]}"}) -o "$work/$target"
cd "$work"
# Leak checking is off: Qt's static data outlives the run.
ASAN_OPTIONS=detect_leaks=0 "./$target" -max_total_time="$seconds" -max_len=65536 \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
