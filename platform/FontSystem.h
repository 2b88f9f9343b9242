#pragma once

#include "FontSpec.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <memory>

// The installed fonts as fontconfig reports them, read once at start, and
// the way from a FontSpec to a face, its line height and a QFont that draws
// exactly that face. Qt's own family matching is O(N) per new font, so the
// list measures rows from per-face metrics read here instead.
class FontSystem {
public:
    // The largest pixel size handed to the font system; the program's own
    // fields keep whatever the user typed.
    static constexpr int MaxPixelSize = 2048;

    static FontSystem &instance();
    ~FontSystem();

    // Every English family name of the installed faces, each once, plus
    // "Default", sorted ignoring case with the user's collation.
    const QStringList &installedFamilies() const;

    // The family name that "Default" (any case) stands for.
    QString defaultFamily() const;

    // Pixel size for the request on a surface of dpi pixels per inch, clamped
    // to 1..MaxPixelSize.
    static int pixelSize(const FontSpec &request, int dpi);

    // Line height (ascent + descent), equal to QFontMetrics::height() of
    // qfont(request, dpi), without building a Qt font.
    int lineHeight(const FontSpec &request, int dpi);

    // A QFont that draws the face fontconfig picks for the request's family,
    // weight and slant, with no font merging.
    QFont qfont(const FontSpec &request, int dpi);

    // True when the face resolved for the family is a symbol-encoded font.
    bool isSymbolFont(const FontSpec &request);

    // The face a request's family, weight and slant resolve to, and what the
    // font system adds to it: bold and oblique where the face lacks them.
    struct Face {
        QString file;          // empty when no font is installed at all
        int index = 0;
        QString qtFamily;      // the family name Qt knows the face by
        QString styleName;
        bool syntheticBold = false;
        bool syntheticItalic = false;
    };
    Face resolve(const FontSpec &request);

private:
    FontSystem();
    struct Impl;
    std::unique_ptr<Impl> d;
};
