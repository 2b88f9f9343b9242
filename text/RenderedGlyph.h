#pragma once

#include <QImage>
#include <QPainterPath>

#include <cstddef>

// One glyph rendered: for the screen a coverage mask or a colour image, for
// paper its outline; a glyph that cannot be drawn is marked failed.
struct RenderedGlyph {
    // Coverage, a byte a pixel, or colour (premultiplied ARGB32), rows
    // packed. The cache owns the bytes: valid while the glyph is cached.
    const uchar *bits = nullptr;
    int width = 0;
    int height = 0;
    int left = 0;       // from the pen position, at the image's own size
    int top = 0;        // above the baseline
    double scale = 1;   // bitmap strikes drawn at another size
    QPainterPath path;  // paper: the outline in pixels, baseline at 0
    bool failed = false;
    bool colour = false;
    int bytesPerLine() const { return colour ? width * 4 : width; }
    std::size_t byteCount() const { return std::size_t(bytesPerLine()) * std::size_t(height); }
    // The bits as an image (Alpha8 or ARGB32 premultiplied), not a copy.
    QImage image() const
    {
        if (!bits || width <= 0 || height <= 0)
            return {};
        return QImage(bits, width, height, bytesPerLine(),
                      colour ? QImage::Format_ARGB32_Premultiplied : QImage::Format_Alpha8);
    }
};
