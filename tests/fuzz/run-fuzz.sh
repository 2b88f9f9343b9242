#!/usr/bin/env bash
# Builds the settings file fuzzer with clang (libFuzzer + AddressSanitizer,
# apart from the g++ build) and runs it for a bounded time over the seed
# corpus. Usage: run-fuzz.sh SOURCE_DIR WORK_DIR [SECONDS]
set -euo pipefail
src=$1 work=$2 seconds=${3:-20}
command -v clang++ >/dev/null || { echo "clang++ is not installed"; exit 77; }
mkdir -p "$work/corpus"
cp -n "$src"/tests/fuzz/corpus/* "$work/corpus/" 2>/dev/null || true
# shellcheck disable=SC2046
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$src" $(pkg-config --cflags Qt6Core) \
    "$src"/tests/fuzz/fuzz_regfile.cpp "$src"/app/RegistryStore.cpp "$src"/app/Settings.cpp "$src"/app/TitleBarReach.cpp \
    "$src"/fontlist/IntegerParse.cpp "$src"/fontlist/CharsetTable.cpp \
    $(pkg-config --libs Qt6Core) -o "$work/fuzz_regfile"
cd "$work"
# Leak checking is off: Qt's static data outlives the run.
ASAN_OPTIONS=detect_leaks=0 ./fuzz_regfile -max_total_time="$seconds" -max_len=4096 \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 corpus
