#!/usr/bin/env bash
# Print Fonts as a user runs it: the built program under a real X server
# prints through a private CUPS scheduler whose default queue writes a PDF.
# Run 1: Ctrl+P and Enter in the print dialog; the PDF carries the job
# title, the header, the info lines, every family in list order and the
# page numbers where they belong. Run 2: two copies are two jobs of one
# copy each.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  private_cupsd_stop
  rm -rf "$tmp"
}
trap cleanup EXIT
source "$here/private-cupsd.sh"
rc=0
private_cupsd_start || rc=$?
[ "$rc" -eq 0 ] || exit "$rc"
XDG_CONFIG_HOME=$tmp/config
export XDG_CONFIG_HOME

fail() { echo "FAIL: $*" >&2; exit 1; }
key() { xdotool key --delay 60 "$@"; sleep 0.2; }

window() {   # the program's window titled exactly $1, focused once it shows
  local w= c
  for _ in $(seq 100); do
    for c in $(xdotool search --onlyvisible --pid "$pid" --name "$1" 2>/dev/null); do
      [ "$(xdotool getwindowname "$c")" = "$1" ] && { w=$c; break; }
    done
    [ -n "$w" ] && break
    sleep 0.1
  done
  [ -n "$w" ] || fail "no window \"$1\""
  xdotool windowfocus --sync "$w"
  sleep 0.3
}

"$QUORVEL_BINARY" 2>"$tmp/stderr" &
pid=$!
window Quorvel
xdotool type --delay 40 "Qy"                  # the sample text
key Tab End BackSpace BackSpace 7 2           # sample size 72: rows for two pages

# -- run 1: Ctrl+P, Enter
key ctrl+p
window Print
key Return
private_cupsd_wait_jobs 1 || fail "the job did not complete"
pdf=$tmp/run1.pdf
cp "$PRIVATE_CUPSD_OUT" "$pdf"

title=$(pdfinfo "$pdf" | sed -n 's/^Title: *//p')
[ "$title" = "Quorvel - Printing Fonts" ] || fail "title \"$title\""
pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
[ "$pages" = 2 ] || fail "$pages pages, expected 2"
grep -q 'Quorvel - Printing Fonts' "$PRIVATE_CUPSD_DIR/log/page_log" || fail "no job under the title in the page log"

# The families the program lists for the tests' font set: every name of
# the installed faces, once, and "Default", sorted ignoring case.
fc-list --format '%{family}\n' | tr ',' '\n' >"$tmp/families"
pdftotext -layout "$pdf" "$tmp/run1.txt"
pdftotext -bbox "$pdf" "$tmp/run1.html"
python3 - "$tmp/families" "$tmp/run1.txt" "$tmp/run1.html" <<'PY' || fail "printout content"
import re, sys
names = sorted(set(l.strip() for l in open(sys.argv[1]) if l.strip()) | {"Default"}, key=str.casefold)
text = open(sys.argv[2]).read()
pages = [p for p in text.split("\f") if p.strip()]
ok = True
def check(cond, what):
    global ok
    if not cond:
        print("FAIL:", what, file=sys.stderr)
        ok = False
header = "Quorvel - %d fonts" % len(names)
lines1 = [l.strip() for l in pages[0].splitlines() if l.strip()]
check(lines1[0] == header, "page 1 header %r, expected %r" % (lines1[0], header))
check(re.fullmatch(r"Charset: +Default", lines1[1]) is not None, "charset line %r" % lines1[1])
check(re.fullmatch(r"Size: +72", lines1[2]) is not None, "size line %r" % lines1[2])
check(re.fullmatch(r"Sample: +Qy", lines1[3]) is not None, "sample line %r" % lines1[3])
lines2 = [l.strip() for l in pages[1].splitlines() if l.strip()]
check(lines2[0] == header, "page 2 header %r" % lines2[0])
check(not any(l.startswith("Charset:") for l in lines2), "info lines on page 2")
# Row names: the first column of every line, in reading order.
rows = []
for p in pages:
    for l in p.splitlines():
        first = re.split(r"\s{2,}", l.strip())[0]
        if first in names:
            rows.append(first)
check(rows == names, "rows %r, expected %r" % (rows, names))
check(lines1[-1] == "1" and lines2[-1] == "2", "page numbers %r, %r" % (lines1[-1], lines2[-1]))
# Page 2 is the last: its number stands a top margin (5% of the printable
# height) lower than page 1's.
html = open(sys.argv[3]).read()
heights = [float(h) for h in re.findall(r'<page width="[\d.]+" height="([\d.]+)"', html)]
tops = []
for i, page in enumerate(re.split(r"<page ", html)[1:]):
    words = re.findall(r'yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>', page)
    tops.append(float(words[-1][0]) if words and words[-1][1] == str(i + 1) else None)
check(None not in tops, "page numbers not last on their pages")
if None not in tops:
    drop = tops[1] - tops[0]
    printable = heights[0] - 36   # the queue's A4 has 18 pt margins
    check(abs(drop - 0.05 * printable) < 1.0, "last page number %.1f pt lower, expected %.1f" % (drop, 0.05 * printable))
sys.exit(0 if ok else 1)
PY

# -- run 2: copies are jobs of one copy each, so a device that makes the
# copies itself never repeats them. The dialog's copies box has no key of
# its own, so the printing object is answered by a small program instead.
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=
rm -f "$PRIVATE_CUPSD_OUT"
QT_QPA_PLATFORM=offscreen "$QUORVEL_BUILD_DIR/tests/printing/print_copies" 2 >"$tmp/copies.out" \
  || fail "print_copies: $(cat "$tmp/copies.out")"
grep -q '^printer=QuorvelPDF$' "$tmp/copies.out" || fail "not the default queue: $(cat "$tmp/copies.out")"
private_cupsd_wait_jobs 3 || fail "the two jobs did not complete"
pages=$(pdfinfo "$PRIVATE_CUPSD_OUT" | sed -n 's/^Pages: *//p')
[ "$pages" = 1 ] || fail "the last job has $pages pages: the device was asked for more than one copy"
jobs=$(grep 'Quorvel - Printing Fonts' "$PRIVATE_CUPSD_DIR/log/page_log" | awk '{print $3}' | sort -u | wc -l)
[ "$jobs" = 3 ] || fail "$jobs jobs in all, expected 3"
echo "ok"
