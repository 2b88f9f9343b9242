#pragma once

#include <QColor>
#include <QString>
#include <cstdint>

// The font a control asks for: family name, size, charset and style, as the
// program describes it. FontSystem turns it into something drawable.
struct FontStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool operator==(const FontStyle &) const = default;
};

struct FontSpec {
    QString family = QStringLiteral("MS Sans Serif");
    // Size in points, converted with the surface's pixels per inch. When
    // pixelHeight is nonzero it wins: a character height in pixels.
    int size = 8;
    int pixelHeight = 0;
    std::uint8_t charset = 1;
    FontStyle style;
    QColor color = Qt::black;
    // A sample font (a family the user looks at) is drawn by our own text
    // engine from the face fontconfig picks; any other font, such as the
    // interface font, is a plain Qt font.
    bool isSample = false;

    bool operator==(const FontSpec &) const = default;

    static FontSpec interfaceFont() { return FontSpec{}; }

    // The font a sample is drawn in: the list's rows, the sample pane, the
    // map, the magnifier and the printout all take it from here.
    static FontSpec sample(const QString &family, int size, std::uint8_t charset, FontStyle style)
    {
        FontSpec f;
        f.family = family;
        f.size = size;
        f.charset = charset;
        f.style = style;
        f.isSample = true;
        return f;
    }
};

// Character height in pixels for a size in points: round(S * dpi / 72), half
// away from zero, computed in 64 bits so no size overflows.
inline std::int64_t pointsToPixels(std::int64_t points, int dpi)
{
    const std::int64_t num = points * dpi;
    return num >= 0 ? (num + 36) / 72 : -((-num + 36) / 72);
}
