#!/usr/bin/python3
"""make-cjk-font.py OUTFILE: writes a TrueType font the size of a large CJK
font (about 20 MB): every CJK Unified Ideograph (U+4E00..U+9FFF) and Basic
Latin, each glyph a few hundred points of outline, with name, OS/2 and a
GSUB and GPOS table over several scripts. For bench_fontproperties."""
import math
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

CODES = list(range(0x20, 0x7F)) + list(range(0x4E00, 0xA000))
POINTS = 220   # per contour, two contours a glyph: about 1 KB of glyf each


def glyph(seed):
    pen = TTGlyphPen(None)
    for ring, radius in enumerate((420, 300)):
        for k in range(POINTS):
            a = 2 * math.pi * k / POINTS
            r = radius + 40 * math.sin(7 * a + seed % 97 + ring)
            point = (500 + int(r * math.cos(a)), 380 + int(r * math.sin(a)))
            (pen.moveTo if k == 0 else pen.lineTo)(point)
        pen.closePath()
    return pen.glyph()


def main():
    names = ['.notdef'] + ['g%05x' % c for c in CODES]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({c: 'g%05x' % c for c in CODES})
    fb.setupGlyf({n: glyph(i) for i, n in enumerate(names)})
    fb.setupHorizontalMetrics({n: (1000, 80) for n in names})
    fb.setupHorizontalHeader(ascent=880, descent=-120)
    fb.setupNameTable({'familyName': 'Quorvel Bench CJK', 'styleName': 'Regular',
                       'copyright': 'Made for a benchmark', 'designer': 'bench'})
    fb.setupOS2(achVendID='QRVL', sTypoAscender=880, sTypoDescender=-120, usWinAscent=880, usWinDescent=120)
    fb.setupPost()
    fb.addOpenTypeFeatures('''
        languagesystem DFLT dflt; languagesystem latn dflt; languagesystem hani dflt; languagesystem hani JAN;
        feature vert { sub g04e00 by g04e01; } vert;
        feature locl { script hani; language JAN; sub g04e02 by g04e03; } locl;
        feature kern { pos g00041 g00056 -80; } kern;
    ''')
    fb.save(sys.argv[1])


main()
