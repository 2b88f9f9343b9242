#!/usr/bin/env bash
# Runs a fuzz target (built by the main build in BUILD/fuzz with clang:
# libFuzzer + AddressSanitizer + UBSan) for a bounded time over a copy of its
# seed corpus. PROGRAM is "-" when clang++ is not installed.
# Usage: run-fuzz.sh PROGRAM CORPUS WORK_DIR [SECONDS] [MAX_LEN]
set -euo pipefail
program=$1 seeds=$2 work=$3 seconds=${4:-10} maxlen=${5:-4096}
[ "$program" != - ] || { echo "clang++ is not installed"; exit 77; }
[ -x "$program" ] || { echo "$program is not built: build the project first" >&2; exit 1; }
mkdir -p "$work/corpus"
cp -n "$seeds"/* "$work/corpus/" 2>/dev/null || true
cd "$work"
# Every seed, the regression inputs among them, runs first; then new inputs
# for the rest of the time. Leak checking is off: Qt's static data outlives
# the run. libFuzzer's own exit code for a fault (77) is the tests' code for
# a skip, so a fault or a timeout exits 1 instead.
ASAN_OPTIONS=detect_leaks=0 "$program" -max_total_time="$seconds" -error_exitcode=1 -timeout_exitcode=1 -max_len="$maxlen" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 corpus
