#!/usr/bin/python3
"""character-fonts.py make OUTDIR: writes the fonts the characters view is
tested with into OUTDIR: "Quorvel Ideographs" (21,248 CJK ideographs drawn
with four simple glyphs) and "Quorvel Astral" (Basic Latin, emoticons,
mathematical letters and CJK Extension B, most of it above U+FFFF).

character-fonts.py read FILE [INDEX]: prints what FILE's face maps, read
with fontTools rather than FreeType: "count N", then "block NAME N" for
each Unicode block in code point order."""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont
from fontTools import unicodedata


def shape(kind):
    pen = TTGlyphPen(None)
    rects = {
        0: [(100, 0, 900, 100)],
        1: [(100, 0, 200, 800), (800, 0, 900, 800)],
        2: [(100, 350, 900, 450), (450, 0, 550, 800)],
        3: [(100, 0, 900, 800)],
    }[kind]
    for x0, y0, x1, y1 in rects:
        pen.moveTo((x0, y0))
        pen.lineTo((x0, y1))
        pen.lineTo((x1, y1))
        pen.lineTo((x1, y0))
        pen.closePath()
    return pen.glyph()


def build(path, family, codes, kinds=4):
    names = ['.notdef'] + ['k%d' % k for k in range(kinds)]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({c: 'k%d' % (i % kinds) for i, c in enumerate(codes)})
    glyphs = {'.notdef': shape(3)}
    for k in range(kinds):
        glyphs['k%d' % k] = shape(k)
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({n: (1000, 100) for n in names})
    fb.setupHorizontalHeader(ascent=880, descent=-120)
    fb.setupNameTable({'familyName': family, 'styleName': 'Regular'})
    fb.setupOS2(sTypoAscender=880, sTypoDescender=-120, usWinAscent=880, usWinDescent=120)
    fb.setupPost()
    fb.save(path)


def make(outdir):
    ideographs = list(range(0x3400, 0x3500)) + list(range(0x4E00, 0xA000))
    build(outdir + '/QuorvelIdeographs.ttf', 'Quorvel Ideographs', ideographs)
    astral = (list(range(0x20, 0x7F)) + list(range(0x1D400, 0x1D434)) + list(range(0x1F600, 0x1F650))
              + list(range(0x20000, 0x20100)))
    build(outdir + '/QuorvelAstral.ttf', 'Quorvel Astral', astral)


def read(path, index):
    font = TTFont(path, fontNumber=index, lazy=True)
    cmap = font['cmap'].getBestCmap()
    if cmap is None:
        # A symbol font maps its characters in the symbol subtable only.
        symbol = font['cmap'].getcmap(3, 0)
        cmap = symbol.cmap if symbol else {}
    codes = sorted(c for c in cmap if c <= 0x10FFFF and not 0xD800 <= c <= 0xDFFF)
    print('count %d' % len(codes))
    blocks = []
    for c in codes:
        name = unicodedata.block(chr(c))
        if blocks and blocks[-1][0] == name:
            blocks[-1][1] += 1
        else:
            blocks.append([name, 1])
    for name, n in blocks:
        print('block %s %d' % (name, n))


if __name__ == '__main__':
    if sys.argv[1] == 'make':
        make(sys.argv[2])
    else:
        read(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 0)
