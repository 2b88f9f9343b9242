#pragma once

#include "text/FontSystem.h"

#include <QGuiApplication>

// How the program sets up its interface text, before the first window:
// Qt's own font database kept to the interface's fonts, then every control
// in the interface font resolved to a face (Qt's own default, "Sans Serif",
// goes through Qt's fallback search, which costs about a second at 5000
// installed families). The benchmarks' windows start the same way.
inline void useInterfaceFont(QGuiApplication &app, int dpi)
{
    FontSystem &fonts = FontSystem::instance();
    fonts.keepQtToInterfaceFonts();
    app.setFont(fonts.qfont(FontSpec::interfaceFont(), dpi));
}
