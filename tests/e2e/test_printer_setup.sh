#!/usr/bin/env bash
# Printer Setup as a user meets it beside a second print queue: a private
# CUPS scheduler with the default queue "QuorvelPDF" and "QuorvelDraft"
# (600 dpi, A4 and A5). The program, driven on its real dialogs, chooses
# QuorvelDraft, A5 and landscape in Printer Setup, then prints; the job
# must reach QuorvelDraft alone. Without the spooler's library a job on
# QuorvelDraft is laid out at the file resolution.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cleanup() { private_cupsd_stop; }
trap cleanup EXIT
source "$here/private-cupsd.sh"
rc=0
private_cupsd_start || rc=$?
[ "$rc" -eq 0 ] || exit "$rc"
fail() { echo "FAIL: $*" >&2; exit 1; }

QUORVEL_DRAFT_OUT=$PRIVATE_CUPSD_DIR/out/draft.pdf
export QUORVEL_DRAFT_OUT
lpadmin -p QuorvelDraft -E -v "file://$QUORVEL_DRAFT_OUT" -P "$here/pdf-file-600dpi.ppd" 2>/dev/null ||
  fail "could not add the second queue"

QT_QPA_PLATFORM=offscreen "$QUORVEL_BUILD_DIR/tests/printing/printer_setup_queue" || fail "printer_setup_queue"
for _ in $(seq 100); do
  [ -z "$(lpstat -o 2>/dev/null)" ] && break
  sleep 0.1
done
draft=$(lpstat -W completed -o QuorvelDraft 2>/dev/null | wc -l)
default=$(lpstat -W completed -o QuorvelPDF 2>/dev/null | wc -l)
[ "$draft" = 1 ] && [ "$default" = 0 ] || fail "$draft jobs on QuorvelDraft, $default on QuorvelPDF; expected 1 and 0"
echo "ok"
