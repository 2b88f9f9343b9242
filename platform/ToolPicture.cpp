/*
 * Repaints the pure black pixels of a picture in the ink colour and wraps the result as an icon.
 */
#include "ToolPicture.h"

#include <QPixmap>

QImage ToolPicture::recoloured(const QImage &picture, const QColor &ink)
{
    // This format holds colour apart from alpha, so half-transparent black takes the ink and keeps
    // its alpha.
    QImage img = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb to = ink.rgb() & RGB_MASK;
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(line[x]) != 0 && (line[x] & RGB_MASK) == 0)
                line[x] = (line[x] & ~RGB_MASK) | to;
    }
    return img;
}

QIcon ToolPicture::icon(const QString &file, const QColor &ink)
{
    const QImage picture(file);
    // A file that cannot be read gives an empty icon.
    if (picture.isNull())
        return QIcon();
    if (ink.rgb() == qRgb(0, 0, 0))
        return QIcon(file);
    return QIcon(QPixmap::fromImage(recoloured(picture, ink)));
}
