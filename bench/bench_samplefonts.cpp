// Costs of narrowing the font list to the fonts that have the sample text,
// with many installed families. Prints one name=value line per figure;
// times in milliseconds.
//
//   bench_samplefonts [--runs R] [--sets DIR] [N ...]
//
// N defaults to 1000 10000; the font set for N is DIR/nN (default DIR
// /tmp/quorvel-fontsets), made by make-fontset beforehand (see README.md).
// Each N runs in a child of this benchmark with the set's FONTCONFIG_FILE,
// a fresh XDG_CONFIG_HOME and the offscreen platform, on the main window
// sized 1024 x 768, its font files read first. Two sample texts of 30
// characters: `latin` (most families have it, so each family is asked
// about every character and the list stays long) and `mixed` (Latin, Greek,
// Cyrillic, Hebrew, Arabic and symbols: few have it all).
//   index_build: the first question's listing of every face and its
//     character set (CoverageIndex::build), once per process;
//   first_query: the first question of a list (each family's set looked up,
//     then the loop), after the build;
//   query: one narrowing of the whole list on the kept sets, the loop alone;
//   window_narrow: the whole command on the window (the list refilled and
//     measured, the caret row's views and the list repainted), the item
//     checked from unchecked; median and max;
//   keystroke: one key typed into the sample text box while narrowed, until
//     the event loop is idle, the narrowing it starts left pending;
//   refollow: what that pending narrowing costs when its pause ends (the
//     longest a key typed then waits for the list); median and max;
//   find_key: one key typed into (or erased from) the find box over the
//     whole list, "family 12" typed then erased, until idle.
#include "FontSetFiles.h"
#include "RunTimes.h"
#include "app/FontList.h"
#include "fontlist/SampleCoverage.h"
#include "platform/Application.h"
#include "platform/OwnerDrawListBox.h"
#include "text/CoverageIndex.h"
#include "text/FontSystem.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QString LatinText = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCD");
const QString MixedText = QStringLiteral("QuorvelΩμέγαЖизньשלוםسلام∑∫─┼€");

void report(int n, const char *figure, const char *text, const RunTimes &f, int runs)
{
    std::printf("families=%d figure=%s text=%s median_ms=%.2f min_ms=%.2f max_ms=%.2f runs=%d\n", n, figure, text,
                f.median, f.min, f.max, runs);
    std::fflush(stdout);
}

void idle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void typeKey(QWidget *w, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &release);
}

int child(int argc, char **argv, int runs)
{
    const int n = qEnvironmentVariableIntValue("QUORVEL_BENCH_FAMILIES");
    settleFontFiles(qEnvironmentVariable("FONTCONFIG_FILE"), false);
    Application app(argc, argv);
    TMainForm form;
    form.resize(1024, 768);
    form.show();
    idle();
    const QStringList families = form.AllFontsBox->items();

    QElapsedTimer t;
    t.start();
    FontSystem::instance().coverage().build();
    report(n, "index_build", "-", {t.nsecsElapsed() / 1e6, t.nsecsElapsed() / 1e6, t.nsecsElapsed() / 1e6}, 1);

    for (const auto &[name, text] : {std::pair{"latin", LatinText}, std::pair{"mixed", MixedText}}) {
        int shown = 0;
        report(n, "first_query", name, timeRuns(runs, [&] {
                   SampleCoverage fresh;
                   shown = int(fresh.covering(families, text).size());
               }), runs);
        SampleCoverage kept;
        kept.covering(families, text);
        report(n, "query", name, timeRuns(runs, [&] { shown = int(kept.covering(families, text).size()); }), runs);
        std::printf("families=%d figure=shown text=%s count=%d\n", n, name, shown);

        form.SampleTextEdit->setText(text);
        idle();
        report(n, "window_narrow", name, timeRuns(runs, [&] {
                   form.SampleFontsItem->trigger();
                   idle();
               }, [&] {
                   if (form.SampleFontsItem->isChecked())
                       form.SampleFontsItem->trigger();
                   idle();
               }), runs);

        // Typing while narrowed: the key's own work, then the narrowing it
        // leaves for the end of the pause.
        QLineEdit *edit = form.SampleTextEdit;
        edit->setFocus();
        edit->setCursorPosition(int(edit->text().size()));
        QTimer *pause = form.SampleFontsTimer;
        const int interval = pause->interval();
        bool add = true;
        const auto key = [&] {
            if (add) {
                typeKey(edit, QStringLiteral("x"));
            } else {
                QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
                QCoreApplication::sendEvent(edit, &back);
            }
            add = !add;
            idle();
        };
        report(n, "keystroke", name, timeRuns(runs, key, [&] { pause->stop(); }), runs);
        pause->setInterval(0);
        report(n, "refollow", name, timeRuns(runs, [&] {
                   pause->start();
                   while (pause->isActive())
                       QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                   idle();
               }, key), runs);
        pause->setInterval(interval);
        pause->stop();
        form.AllFontsItem->trigger();
        idle();
    }

    // The find box over the whole list: each key of a name typed, then
    // erased, until idle.
    form.AllFontsBox->setFocus();
    form.ListBoxChangeItemClick();
    idle();
    auto *find = form.findChild<QLineEdit *>(QStringLiteral("FindEdit"));
    const QString typed = QStringLiteral("family 12");
    int at = 0;
    const int steps = int(typed.size()) * 2;
    const RunTimes findKey = timeRuns(std::max(runs, steps), [&] {
        const int step = at++ % steps;
        if (step < typed.size()) {
            typeKey(find, typed.mid(step, 1));
        } else {
            QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QCoreApplication::sendEvent(find, &back);
        }
        idle();
    });
    report(n, "find_key", "family_12", findKey, std::max(runs, steps));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 9;
    QString sets = QStringLiteral("/tmp/quorvel-fontsets");
    QList<int> sizes;
    bool isChild = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, atoi(argv[++i]));
        else if (a == "--sets" && i + 1 < argc)
            sets = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--child")
            isChild = true;
        else if (a.toInt() > 0)
            sizes.append(a.toInt());
    }
    if (isChild)
        return child(argc, argv, runs);
    if (sizes.isEmpty())
        sizes = {1000, 10000};

    for (const int n : sizes) {
        const QString conf = sets + QStringLiteral("/n%1/fonts.conf").arg(n);
        if (!QFileInfo::exists(conf)) {
            std::fprintf(stderr, "no font set at %s: make it with make-fontset %d %s/n%d\n", qPrintable(conf), n,
                         qPrintable(sets), n);
            return 1;
        }
        QTemporaryDir home;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FONTCONFIG_FILE"), conf);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QUORVEL_BENCH_FAMILIES"), QString::number(n));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--child"), QStringLiteral("--runs"), QString::number(runs)});
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            std::fprintf(stderr, "the run for %d families failed\n", n);
            return 1;
        }
    }
    return 0;
}
