#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

// A toolbar picture drawn in the theme's button text colour: its black ink
// takes that colour, its other colours and its shape stay. On a light theme,
// whose button text is black, the picture is the file's pixel for pixel.
class ToolPicture {
public:
    static QIcon icon(const QString &file, const QColor &ink);
    static QImage recoloured(const QImage &picture, const QColor &ink);
};
