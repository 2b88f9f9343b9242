// Costs of the characters page with a font of tens of thousands of
// characters: opening the page (reading the face's map, grouping it into
// blocks, laying out the grid), one Page Down with its paint, screenful
// after screenful through the whole font (every screenful glyphs never drawn
// before), and paging back through screenfuls drawn a moment ago. Prints
// name=value lines, times in milliseconds.
//
//   bench_characters [--save-shot FILE] [family]
//
// Without a family it makes "Quorvel Bench Ideographs" (27,000 ideographs
// with glyphs of their own, bench/make-ideograph-font.py, kept in
// /tmp/quorvel-bench-characters) and shows only that font and DejaVu;
// with one it uses the installed fonts. Runs on the offscreen platform
// unless QT_QPA_PLATFORM says otherwise.
#include "charmap/CharacterGridBox.h"
#include "charmap/CharactersPage.h"
#include "platform/Application.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QEventLoop>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QString FontFolder = QStringLiteral("/tmp/quorvel-bench-characters");
const QString BenchFamily = QStringLiteral("Quorvel Bench Ideographs");

bool makeFontSet()
{
    const QString font = FontFolder + QStringLiteral("/fonts/QuorvelBenchIdeographs.ttf");
    if (!QFile::exists(font)) {
        QDir().mkpath(FontFolder + QStringLiteral("/fonts"));
        const QString script = QStringLiteral(QUORVEL_SOURCE_DIR "/bench/make-ideograph-font.py");
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QStringLiteral("/usr/bin/python3"), {script, font + QStringLiteral(".part")});
        if (!p.waitForFinished(300000) || p.exitCode() != 0 || !QFile::rename(font + QStringLiteral(".part"), font))
            return false;
    }
    QFile conf(FontFolder + QStringLiteral("/fonts.conf"));
    if (!conf.open(QIODevice::WriteOnly))
        return false;
    conf.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                              "<fontconfig>\n  <dir>%1/fonts</dir>\n  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                              "  <cachedir>%1/cache</cachedir>\n</fontconfig>\n")
                   .arg(FontFolder)
                   .toUtf8());
    conf.close();
    qputenv("FONTCONFIG_FILE", QFile::encodeName(conf.fileName()));
    return true;
}

struct Stats {
    double median = 0, max = 0;
};

Stats stats(std::vector<double> times)
{
    if (times.empty())
        return {};
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

void report(const char *name, double value)
{
    std::printf("%s=%.3f\n", name, value);
}

// One key press on the grid and the paint it asks for, done at once.
double press(CharacterGridBox *grid, Qt::Key key)
{
    QElapsedTimer t;
    t.start();
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(grid, &down);
    grid->viewport()->repaint();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QDir(config.path()).absolutePath().toLocal8Bit());

    QString family, shot;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--save-shot" && i + 1 < argc)
            shot = QString::fromLocal8Bit(argv[++i]);
        else
            family = QString::fromLocal8Bit(argv[i]);
    }
    if (family.isEmpty()) {
        if (!makeFontSet()) {
            std::fprintf(stderr, "could not make the benchmark's font\n");
            return 1;
        }
        family = BenchFamily;
    }

    Application app(argc, argv);
    QElapsedTimer open;
    open.start();
    CharactersPage page(family, FontStyle{});
    const double openMs = open.nsecsElapsed() / 1e6;
    page.resize(1024, 768);
    page.show();
    QCoreApplication::processEvents();
    CharacterGridBox *grid = page.grid();
    grid->setFocus();

    std::printf("family=%s\ncharacters=%d\nblocks=%d\n", qPrintable(family), page.characters().count(),
                int(page.characters().blocks().size()));
    std::printf("cells_on_screen=%d\n", grid->columns() * grid->pageRows());
    report("page_open_ms", openMs);

    // Down the whole font a screenful at a time, each press straight after
    // the last one's paint (nothing is rendered ahead), then back up;
    // then down again in a font size not drawn yet, the presses 33 ms
    // apart, as a held key repeats, with the event loop running between
    // them (the next screenful is rendered ahead).
    const int last = page.characters().count() - 1;
    const auto pageThrough = [&](int gapMs) {
        std::vector<double> times;
        int guard = 0;
        while (grid->current() / grid->columns() < last / grid->columns() && guard++ < 100000) {
            if (gapMs > 0) {
                QEventLoop loop;
                QTimer::singleShot(gapMs, &loop, &QEventLoop::quit);
                loop.exec();
            }
            times.push_back(press(grid, Qt::Key_PageDown));
        }
        return times;
    };
    const std::vector<double> down = pageThrough(0);
    std::vector<double> up;
    for (int i = 0; i < 10 && grid->current() >= grid->columns(); ++i)
        up.push_back(press(grid, Qt::Key_PageUp));
    FontSpec other = grid->drawingFont();
    other.size += 1;
    grid->setCharacters(page.characters(), other);
    grid->viewport()->repaint();
    const std::vector<double> held = pageThrough(33);
    const Stats d = stats(down), u = stats(up), h = stats(held);
    std::printf("screenfuls=%d\n", int(down.size()));
    report("page_down_new_ms", d.median);
    report("page_down_new_worst_ms", d.max);
    report("page_up_seen_ms", u.median);
    report("page_up_seen_worst_ms", u.max);
    report("page_down_held_ms", h.median);
    report("page_down_held_worst_ms", h.max);
    if (!shot.isEmpty())
        page.grab().save(shot);
    return 0;
}
