#!/usr/bin/python3
"""make-ideograph-font.py FILE [COUNT]: writes "Quorvel Bench Ideographs", a
font mapping COUNT (default 27,000) CJK ideographs from U+4E00 on (then
Extension A and B) to glyphs of their own, each a dozen strokes, straight
and slanted, about as busy as a real ideograph, so that every screenful of
the characters grid renders glyphs it has not rendered before."""
import random
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen


def glyph(rng):
    pen = TTGlyphPen(None)
    for _ in range(rng.randint(8, 16)):
        x, y = rng.randint(60, 800), rng.randint(0, 760)
        if rng.random() < 0.6:
            # A horizontal or vertical stroke.
            w, h = (rng.randint(150, 800), 60) if rng.random() < 0.5 else (60, rng.randint(150, 800))
            w, h = min(w, 940 - x), min(h, 860 - y)
            pts = [(x, y), (x, y + h), (x + w, y + h), (x + w, y)]
        else:
            # A slanted one.
            dx, dy = rng.randint(-300, 300), rng.randint(100, 400)
            pts = [(x, y), (x + dx, min(y + dy, 860)), (x + dx + 70, min(y + dy, 860)), (x + 70, y)]
        pen.moveTo(pts[0])
        for p in pts[1:]:
            pen.lineTo(p)
        pen.closePath()
    return pen.glyph()


def main(path, count):
    codes = list(range(0x4E00, 0xA000)) + list(range(0x3400, 0x4DC0)) + list(range(0x20000, 0x2A6E0))
    codes = sorted(codes[:count])
    rng = random.Random(7)
    names = ['.notdef'] + ['u%X' % c for c in codes]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({c: 'u%X' % c for c in codes})
    glyphs = {n: glyph(rng) for n in names}
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({n: (1000, 60) for n in names})
    fb.setupHorizontalHeader(ascent=880, descent=-120)
    fb.setupNameTable({'familyName': 'Quorvel Bench Ideographs', 'styleName': 'Regular'})
    fb.setupOS2(sTypoAscender=880, sTypoDescender=-120, usWinAscent=880, usWinDescent=120)
    fb.setupPost()
    fb.save(path)


if __name__ == '__main__':
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 27000)
