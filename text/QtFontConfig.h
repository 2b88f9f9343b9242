#pragma once

#include <QByteArrayList>

#include <future>

typedef struct _FcConfig FcConfig;

class FaceCatalogue;

// The fontconfig configuration Qt's own font database is filled from.
// Qt lists every face of the current configuration at its first text, and
// keeps all of them; the interface needs a few. This one has the rules of
// the configuration fontconfig loads at start (so Qt draws its faces with
// the same settings) and, of the installed faces, only those of the
// families the interface asks for and of the families fontconfig would
// fall back on for them.
class QtFontConfig {
public:
    // Starts reading the configuration files on a thread of its own: the
    // start reads them once for the installed list meanwhile.
    QtFontConfig();
    ~QtFontConfig();
    QtFontConfig(const QtFontConfig &) = delete;
    QtFontConfig &operator=(const QtFontConfig &) = delete;

    // The files to give Qt, each once: every installed face of the
    // interface's families and of those its fallback list needs.
    static QByteArrayList interfaceFiles(FaceCatalogue &catalogue);

    // A configuration with the given files only (fontconfig's font folders
    // are read, from their caches, but every other face is left out), or
    // null when fontconfig cannot make one. The caller owns it. The first
    // one has the rules read at start, later ones read them again.
    FcConfig *make(const QByteArrayList &files);

private:
    std::future<FcConfig *> m_rules;
};
