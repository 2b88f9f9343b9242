#!/usr/bin/python3
"""make-mixed-fontset.py N OUTDIR: a bench font set (as make-fontset makes)
of N families of which every tenth is a face without Latin letters:
Devanagari, Arabic, Thai, Armenian, Georgian, Hebrew, Bengali, Ethiopic, a
face of symbols and a CJK one, in turn; the other nine of ten cycle through
Latin faces. make-fontset is taken from $QUORVEL_MAKE_FONTSET, else the
one beside this script; further options (--force, --quiet) are passed on
to it."""
import os
import subprocess
import sys

LATIN = [
    "truetype/dejavu/DejaVuSans.ttf",
    "truetype/dejavu/DejaVuSerif.ttf",
    "truetype/liberation2/LiberationSans-Regular.ttf",
    "truetype/liberation2/LiberationSerif-Regular.ttf",
    "truetype/noto/NotoSans-Regular.ttf",
    "truetype/noto/NotoSerif-Regular.ttf",
    "opentype/urw-base35/C059-Roman.otf",
    "truetype/dejavu/DejaVuSansMono.ttf",
    "truetype/liberation2/LiberationMono-Regular.ttf",
    "opentype/urw-base35/NimbusSans-Regular.otf",
]
NON_LATIN = [
    "truetype/noto/NotoSansDevanagari-Regular.ttf",
    "truetype/noto/NotoSansArabic-Regular.ttf",
    "truetype/noto/NotoSansThai-Regular.ttf",
    "truetype/noto/NotoSansArmenian-Regular.ttf",
    "truetype/noto/NotoSansGeorgian-Regular.ttf",
    "truetype/noto/NotoSansHebrew-Regular.ttf",
    "truetype/noto/NotoSansBengali-Regular.ttf",
    "truetype/noto/NotoSansEthiopic-Regular.ttf",
    "truetype/noto/NotoSansSymbols2-Regular.ttf",
    "truetype/droid/DroidSansFallbackFull.ttf",
]


def main():
    args = sys.argv[1:]
    positional = [a for a in args if not a.startswith("-")]
    options = [a for a in args if a.startswith("-")]
    if len(positional) != 2 or not positional[0].isdigit():
        sys.exit(__doc__)
    # A cycle of 100: nine Latin faces, then one without Latin, ten times.
    cycle = []
    for k in range(len(NON_LATIN)):
        cycle += [LATIN[(k * 9 + i) % len(LATIN)] for i in range(9)]
        cycle.append(NON_LATIN[k])
    sources = ",".join(os.path.join("/usr/share/fonts", p) for p in cycle)
    tool = os.environ.get("QUORVEL_MAKE_FONTSET") or os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "make-fontset")
    sys.exit(subprocess.call([tool, "--sources", sources] + options + positional))


main()
