// Costs of the font list with many installed families: the program's first
// paint, a re-measure after a size change, a screenful of rows after a
// scroll, and peak memory. Prints one name=value line per figure; times in
// milliseconds (median, min and max of the runs), memory in MB.
//
//   bench_fontlist [--runs R] [--sets DIR] [--save-shots] [N ...]
//
// N defaults to 200 1000 5000. The font set for N is DIR/nN (default DIR
// /tmp/quorvel-fontsets), made by make-fontset when missing: the script is
// $QUORVEL_MAKE_FONTSET, else make-fontset on PATH. The program is
// $QUORVEL_BINARY, else ../app/quorvel beside this benchmark.
//
// first_paint: the built program started as a child with FONTCONFIG_FILE set
// to the set, a fresh XDG_CONFIG_HOME and QT_QPA_PLATFORM=offscreen, and
// QUORVEL_BENCH_EXIT_AFTER_PAINT set, so that it reports the end of the main
// window's first paint and quits; timed from the spawn to that report. Its
// peak memory is the child's maximum resident set (VmHWM).
// The list figures run in a child of this benchmark with the same
// environment, on the main window itself, sized 1024 x 768:
//   remeasure: OwnerDrawListBox::remeasure() after a sample size change (rows
//     measured, laid out, caret and top row kept; no painting);
//   size_change: the whole size change handler (re-measure and repaint at
//     once) at a size not shown before;
//   scroll_new: scroll down one screenful and repaint, rows never drawn;
//   scroll_seen: scroll back to rows drawn a moment ago and repaint;
//   peak: VmHWM of that child at the end.
#include "app/FirstPaintProbe.h"
#include "app/FontList.h"
#include "platform/Application.h"
#include "platform/OwnerDrawListBox.h"
#include "platform/FontSystem.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

struct Stats {
    double median = 0, min = 0, max = 0;
    int runs = 0;
};

Stats stats(std::vector<double> v)
{
    Stats s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.median = v[v.size() / 2];
    s.min = v.front();
    s.max = v.back();
    s.runs = int(v.size());
    return s;
}

void report(int n, const char *figure, const Stats &s, const char *unit = "ms")
{
    std::printf("families=%d figure=%s median_%s=%.1f min_%s=%.1f max_%s=%.1f runs=%d\n", n, figure, unit,
                s.median, unit, s.min, unit, s.max, s.runs);
    std::fflush(stdout);
}

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}


// The environment of a run: the font set, a fresh settings directory, the
// offscreen platform.
QStringList runEnvironment(const QString &fontsConf, const QString &configHome)
{
    QStringList env;
    for (char **e = environ; *e; ++e) {
        const QString kv = QString::fromLocal8Bit(*e);
        if (!kv.startsWith(QLatin1String("FONTCONFIG_FILE=")) && !kv.startsWith(QLatin1String("XDG_CONFIG_HOME="))
            && !kv.startsWith(QLatin1String("QT_QPA_PLATFORM=")))
            env << kv;
    }
    env << QStringLiteral("FONTCONFIG_FILE=") + fontsConf << QStringLiteral("XDG_CONFIG_HOME=") + configHome
        << QStringLiteral("QT_QPA_PLATFORM=offscreen");
    return env;
}

struct ChildRun {
    bool ok = false;
    double untilFirstLineMs = 0;   // spawn to the first line of output
    QByteArray output;
    long maxRssKb = 0;
};

// Spawns a program, reads its standard output to the end, and reaps it with
// its resource use.
ChildRun runChild(const QString &program, const QStringList &args, const QStringList &env, int timeoutMs)
{
    ChildRun r;
    int out[2];
    if (pipe(out) != 0)
        return r;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    std::vector<QByteArray> argStore{QFile::encodeName(program)};
    for (const QString &a : args)
        argStore.push_back(a.toLocal8Bit());
    std::vector<QByteArray> envStore;
    for (const QString &e : env)
        envStore.push_back(e.toLocal8Bit());
    std::vector<char *> argv, envp;
    for (QByteArray &a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (QByteArray &e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    const double start = nowMs();
    const int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (err != 0) {
        close(out[0]);
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(err));
        return r;
    }
    bool firstLine = false;
    char buf[4096];
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        const int left = int(timeoutMs - (nowMs() - start));
        if (left <= 0 || poll(&p, 1, left) <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        const ssize_t got = read(out[0], buf, sizeof buf);
        if (got <= 0)
            break;
        r.output.append(buf, got);
        if (!firstLine && r.output.contains('\n')) {
            firstLine = true;
            r.untilFirstLineMs = nowMs() - start;
        }
    }
    close(out[0]);
    int status = 0;
    rusage use{};
    while (wait4(pid, &status, 0, &use) < 0 && errno == EINTR) {
    }
    r.maxRssKb = use.ru_maxrss;
    r.ok = firstLine && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

QString findMakeFontset()
{
    const QString env = qEnvironmentVariable("QUORVEL_MAKE_FONTSET");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::findExecutable(QStringLiteral("make-fontset"));
}

// The fonts.conf of the set of n families, made when missing.
QString fontSet(const QString &setsDir, int n)
{
    const QString dir = setsDir + QStringLiteral("/n%1").arg(n);
    const QString conf = dir + QStringLiteral("/fonts.conf");
    if (QFileInfo::exists(conf))
        return conf;
    const QString script = findMakeFontset();
    if (script.isEmpty()) {
        std::fprintf(stderr, "no font set at %s and no make-fontset (set QUORVEL_MAKE_FONTSET)\n", qPrintable(dir));
        return {};
    }
    std::fprintf(stderr, "making %d families in %s\n", n, qPrintable(dir));
    QProcess make;
    make.setProcessChannelMode(QProcess::ForwardedChannels);
    make.start(script, {QStringLiteral("-q"), QString::number(n), dir});
    if (!make.waitForFinished(-1) || make.exitCode() != 0 || !QFileInfo::exists(conf)) {
        std::fprintf(stderr, "make-fontset failed for %d\n", n);
        return {};
    }
    return conf;
}

void firstPaint(int n, const QString &conf, const QString &program, int runs)
{
    std::vector<double> times, reported;
    std::vector<double> peaks;
    for (int i = 0; i <= runs; ++i) {   // the first run warms the caches
        QTemporaryDir home;
        QStringList env = runEnvironment(conf, home.path());
        env << QStringLiteral("QUORVEL_BENCH_EXIT_AFTER_PAINT=1");
        const ChildRun r = runChild(program, {}, env, 120000);
        if (!r.ok) {
            std::fprintf(stderr, "first paint run failed (%d families): %s\n", n, r.output.constData());
            return;
        }
        if (i == 0)
            continue;
        times.push_back(r.untilFirstLineMs);
        const int at = r.output.indexOf("first_paint_ms=");
        if (at >= 0)
            reported.push_back(r.output.mid(at + 15).split(' ').value(0).toDouble());
        peaks.push_back(r.maxRssKb / 1024.0);
    }
    report(n, "first_paint", stats(times));
    report(n, "first_paint_reported", stats(reported));
    report(n, "first_paint_peak", stats(peaks), "mb");
}

// The list figures, inside a child that has the font set.
int listChild(int n, int runs, bool saveShots)
{
    int argc = 1;
    char name[] = "bench_fontlist";
    char *argv[] = {name, nullptr};
    Application app(argc, argv);
    FontSystem &fonts = FontSystem::instance();
    app.setFont(fonts.qfont(FontSpec::interfaceFont(), 96));
    TMainForm w;
    // A window the size of a small screen, rather than the layout's.
    w.resize(1024, 768);
    bool painted = false;
    QObject::connect(w.AllFontsBox, &OwnerDrawListBox::painted, [&] { painted = true; });
    w.show();
    const double until = nowMs() + 60000;
    while (!painted && nowMs() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!painted) {
        std::fprintf(stderr, "the list never painted\n");
        return 1;
    }
    OwnerDrawListBox *list = w.AllFontsBox;
    auto visibleRows = [&] {
        const QModelIndex bottom = list->indexAt(QPoint(1, list->viewport()->height() - 1));
        return (bottom.isValid() ? bottom.row() : list->count() - 1) - list->topIndex() + 1;
    };
    auto shot = [&](const char *what) {
        if (saveShots)
            w.grab().save(QStringLiteral("/tmp/bench_fontlist-%1-%2.png").arg(n).arg(QLatin1String(what)));
    };
    shot("first");
    std::printf("families=%d figure=rows_on_screen count=%d\n", n, visibleRows());

    // Re-measure only, at alternating sizes.
    std::vector<double> remeasure;
    for (int i = 0; i < runs; ++i) {
        w.FSampleSize = i % 2 ? 12 : 13;
        const double t = nowMs();
        list->remeasure();
        remeasure.push_back(nowMs() - t);
    }
    w.FSampleSize = 12;
    list->remeasure();
    report(n, "remeasure", stats(remeasure));

    // The whole handler, each time at a size not shown before.
    std::vector<double> sizeChange;
    for (int i = 0; i < runs; ++i) {
        const double t = nowMs();
        w.SampleSizeBox->setEditText(QString::number(14 + i));
        sizeChange.push_back(nowMs() - t);
    }
    w.SampleSizeBox->setEditText(QStringLiteral("12"));
    shot("size");
    report(n, "size_change", stats(sizeChange));

    // Screenfuls after scrolling: rows never drawn, then rows just drawn.
    std::vector<double> fresh, seen;
    std::vector<int> tops;
    for (int i = 0; i < runs && list->topIndex() + visibleRows() < list->count(); ++i) {
        tops.push_back(list->topIndex());
        const int next = list->topIndex() + visibleRows();
        const double t = nowMs();
        list->setTopIndex(next);
        list->repaintNow();
        fresh.push_back(nowMs() - t);
    }
    shot("scrolled");
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        const double t = nowMs();
        list->setTopIndex(*it);
        list->repaintNow();
        seen.push_back(nowMs() - t);
    }
    report(n, "scroll_new", stats(fresh));
    report(n, "scroll_seen", stats(seen));
    Stats peak;
    peak.median = peak.min = peak.max = FirstPaintProbe::peakKb() / 1024.0;
    peak.runs = 1;
    report(n, "peak_after_scroll", peak, "mb");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 5;
    bool saveShots = false;
    QString setsDir = QStringLiteral("/tmp/quorvel-fontsets");
    std::vector<int> sizes;
    int childN = 0;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == QLatin1String("--sets") && i + 1 < argc)
            setsDir = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--save-shots"))
            saveShots = true;
        else if (a == QLatin1String("--list-child") && i + 1 < argc)
            childN = std::atoi(argv[++i]);
        else if (a.toInt() > 0)
            sizes.push_back(a.toInt());
        else {
            std::fprintf(stderr, "usage: bench_fontlist [--runs R] [--sets DIR] [--save-shots] [N ...]\n");
            return 2;
        }
    }
    if (childN > 0)
        return listChild(childN, runs, saveShots);
    if (sizes.empty())
        sizes = {200, 1000, 5000};

    const QString self = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath();
    QString program = qEnvironmentVariable("QUORVEL_BINARY");
    if (program.isEmpty())
        program = QFileInfo(self).absolutePath() + QStringLiteral("/../app/quorvel");
    if (!QFileInfo(program).isExecutable()) {
        std::fprintf(stderr, "no program at %s (set QUORVEL_BINARY)\n", qPrintable(program));
        return 2;
    }

    for (int n : sizes) {
        const QString conf = fontSet(setsDir, n);
        if (conf.isEmpty())
            return 1;
        firstPaint(n, conf, program, runs);
        QTemporaryDir home;
        QStringList args{QStringLiteral("--list-child"), QString::number(n), QStringLiteral("--runs"),
                         QString::number(runs)};
        if (saveShots)
            args << QStringLiteral("--save-shots");
        const ChildRun r = runChild(self, args, runEnvironment(conf, home.path()), 600000);
        std::fwrite(r.output.constData(), 1, size_t(r.output.size()), stdout);
        std::fflush(stdout);
        if (!r.ok)
            std::fprintf(stderr, "list figures failed for %d families\n", n);
    }
    return 0;
}
