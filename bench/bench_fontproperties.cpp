// The Font Properties dialog for a large CJK font: reading the face's file
// and making its text, and the whole dialog from construction until it has
// painted, the first in the process apart. Prints name=value lines, times
// in milliseconds.
//
//   bench_fontproperties [--runs R] [--font FILE]
//
// Without --font, a 20 MB TrueType font of every CJK Unified Ideograph is
// made once with make-cjk-font.py (beside this file, needs fontTools) and
// kept in /tmp/quorvel-bench-cjk/. The font is installed for the run beside
// the system's fonts through a fontconfig file of the benchmark's own.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "RunTimes.h"
#include "dialogs/FontPropertiesDialog.h"
#include "dialogs/FaceProperties.h"
#include "platform/Application.h"
#include "text/FamilyFaces.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

void report(const char *figure, const RunTimes &t, int runs)
{
    std::printf("figure=%s median_ms=%.2f min_ms=%.2f max_ms=%.2f runs=%d\n", figure, t.median, t.min, t.max, runs);
}

QString madeFont()
{
    const QString dir = QStringLiteral("/tmp/quorvel-bench-cjk");
    const QString file = dir + QStringLiteral("/bench-cjk.ttf");
    if (QFile::exists(file))
        return file;
    QDir().mkpath(dir);
    const QString script = QStringLiteral(QUORVEL_BENCH_DIR "/make-cjk-font.py");
    std::fprintf(stderr, "making %s (about 20 s)\n", qPrintable(file));
    if (QProcess::execute(QStringLiteral("/usr/bin/python3"), {script, file + ".part"}) != 0
        || !QFile::rename(file + ".part", file))
        return {};
    return file;
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 15;
    QString font;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--runs") == 0)
            runs = std::max(1, QByteArray(argv[++i]).toInt());
        else if (qstrcmp(argv[i], "--font") == 0)
            font = QString::fromLocal8Bit(argv[++i]);
    }
    if (font.isEmpty())
        font = madeFont();
    if (font.isEmpty() || !QFile::exists(font)) {
        std::fprintf(stderr, "no font to measure\n");
        return 2;
    }
    font = QFileInfo(font).absoluteFilePath();

    // The system's fonts and the measured one's folder.
    QTemporaryDir conf;
    QFile f(conf.filePath(QStringLiteral("fonts.conf")));
    if (!f.open(QIODevice::WriteOnly))
        return 2;
    f.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                           "<fontconfig><include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>"
                           "<dir>%1</dir><cachedir>%2</cachedir></fontconfig>\n")
                .arg(QFileInfo(font).absolutePath(), conf.filePath(QStringLiteral("fc-cache")))
                .toUtf8());
    f.close();
    qputenv("FONTCONFIG_FILE", QFile::encodeName(f.fileName()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));

    Application app(argc, argv);
    QFile probe(font);
    probe.open(QIODevice::ReadOnly);
    (void)probe.readAll();   // the file's pages read, as after a first look

    FamilyFace face;
    face.file = font;
    const QString family = fontconfigFamily(font, 0);
    std::printf("font=%s\nfile_mb=%.1f\nfamily=%s\n", qPrintable(font), double(QFileInfo(font).size()) / 1e6,
                qPrintable(family));
    FaceProperties props;
    const RunTimes read = timeRuns(runs, [&] { props = FaceProperties::read(family, face); (void)props.text(); });
    std::printf("code_points=%llu\nglyphs=%d\nscripts=%zu\n", qulonglong(props.info.cmap ? props.info.cmap->count() : 0),
                props.info.glyphCount.value_or(0), props.scripts.size());
    report("read_face", read, runs);

    FontSpec request;
    request.family = family;
    request.size = 12;
    const auto openDialog = [&] {
        FontPropertiesDialog d(request);
        d.show();
        QCoreApplication::processEvents();
        d.PropertiesText->viewport()->repaint();
    };
    // The first also reads the installed fonts (the font system's start).
    report("open_dialog_first", timeRuns(1, openDialog), 1);
    report("open_dialog", timeRuns(runs, openDialog), runs);
    return 0;
}
