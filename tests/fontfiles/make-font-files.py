#!/usr/bin/python3
"""make-font-files.py OUTDIR: writes font files of every kind the program
opens, each under a family name no installed font carries, made from fonts
of Debian packages the install step installs: a TrueType (OpenedTrueType.ttf),
a CFF OpenType (OpenedCff.otf), a collection of two faces (OpenedPair.ttc:
"Opened Pair One" and "Opened Pair Two"), the TrueType as WOFF and WOFF2
(WOFF2 needs python3-brotli), a Type 1 (NimbusSans-Regular.t1, copied), and
files that are not fonts: text named .ttf, and the TrueType cut short."""
import os
import shutil
import sys

from fontTools import subset
from fontTools.ttLib import TTFont
from fontTools.ttLib.ttCollection import TTCollection

TRUETYPE = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'
CFF = '/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf'
TYPE1 = '/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1'
TEXT = 'The quick brown fox jumps over the lazy dog 0123456789'


def small(source, family):
    """The source cut to Latin letters and digits, named `family`."""
    options = subset.Options()
    options.name_IDs = ['*']
    options.notdef_outline = True
    font = subset.load_font(source, options)
    sub = subset.Subsetter(options)
    sub.populate(unicodes=list(range(0x20, 0x7f)))
    sub.subset(font)
    for record in font['name'].names:
        if record.nameID in (1, 16):
            record.string = family
        elif record.nameID == 4:
            record.string = family + ' Regular'
        elif record.nameID == 6:
            record.string = family.replace(' ', '') + '-Regular'
    if 'CFF ' in font:
        cff = font['CFF ']
        cff.cff.fontNames = [family.replace(' ', '') + '-Regular']
        top = cff.cff.topDictIndex[0]
        top.FamilyName = family
        top.FullName = family + ' Regular'
    return font


def main(out):
    os.makedirs(out, exist_ok=True)
    small(TRUETYPE, 'Opened TrueType').save(os.path.join(out, 'OpenedTrueType.ttf'))
    small(CFF, 'Opened Cff').save(os.path.join(out, 'OpenedCff.otf'))

    pair = TTCollection()
    pair.fonts = [small(TRUETYPE, 'Opened Pair One'), small(TRUETYPE, 'Opened Pair Two')]
    pair.save(os.path.join(out, 'OpenedPair.ttc'))

    for flavor, family in (('woff', 'Opened Woff'), ('woff2', 'Opened Woff Two')):
        font = small(TRUETYPE, family)
        font.flavor = flavor
        font.save(os.path.join(out, 'Opened%s.%s' % (family.split()[-1] if flavor == 'woff' else 'Woff2', flavor)))

    shutil.copy(TYPE1, os.path.join(out, os.path.basename(TYPE1)))

    with open(os.path.join(out, 'NotAFont.ttf'), 'w') as f:
        f.write(TEXT * 40 + '\n')
    whole = small(TRUETYPE, 'Opened Truncated')
    whole.save(os.path.join(out, 'whole.ttf'))
    with open(os.path.join(out, 'whole.ttf'), 'rb') as f:
        data = f.read()
    os.remove(os.path.join(out, 'whole.ttf'))
    with open(os.path.join(out, 'Truncated.ttf'), 'wb') as f:
        f.write(data[:200])


if __name__ == '__main__':
    main(sys.argv[1])
