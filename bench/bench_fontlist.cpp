// Costs of the font list with many installed families: the program's first
// paint, a re-measure after a size change, a screenful of rows after a
// scroll, paging through the whole list with Page Down, holding Page Down,
// and peak memory. Prints one name=value line per figure; times in
// milliseconds (median, min and max of the runs), memory in MB.
//
//   bench_fontlist [--runs R] [--sets DIR] [--save-shots] [--only FIGURES] [--desktop-rules] [--cold]
//                  [--no-metrics-cache] [--sample-text TEXT] [--scale S] [N ...]
//
// N defaults to 200 1000 5000 10000. The font set for N is DIR/nN (default DIR
// /tmp/quorvel-fontsets), made by make-fontset when missing: the script is
// $QUORVEL_MAKE_FONTSET, else bench/make-fontset. The program is
// $QUORVEL_BINARY, else ../app/quorvel beside this benchmark.
//
// first_paint: the built program started as a child with FONTCONFIG_FILE set
// to the set, a fresh XDG_CONFIG_HOME and QT_QPA_PLATFORM=offscreen, and
// QUORVEL_BENCH_EXIT_AFTER_PAINT set, so that it reports the end of the main
// window's first paint and quits; timed from the spawn to that report. Its
// peak memory is the child's maximum resident set (VmHWM).
// The list figures run in a child of this benchmark with the same
// environment, on the main window itself, sized 1024 x 768:
//   update_fonts: the Update Fonts handler (fontconfig read afresh, the
//     list loaded again) and the list's repaint.
//   remeasure: OwnerDrawListBox::remeasure() after a sample size change (rows
//     measured, laid out, caret and top row kept; no painting);
//   size_change: the whole size change handler (re-measure and repaint at
//     once) at a size not shown before;
//   scroll_new: scroll down one screenful and repaint, rows never drawn;
//   scroll_seen: scroll back to rows drawn a moment ago and repaint;
//   peak: VmHWM of that child at the end.
// The paging figures run each in R fresh children of their own, so that
// every screenful is one never drawn in that process:
//   page_down_new: one Page Down key (press and release sent to the list)
//     until the event loop is idle again, for every screenful from the top
//     to the end of the list; the median and the worst of all presses of all
//     runs, and page_down_new_worst, the worst press of each run;
//     page_down_new_cpu: the same presses in the main thread's CPU time;
//   peak_after_paging: VmHWM of such a child after the whole list;
//   hold_page_down_idle: Page Down held for 1 s, 25 presses 40 ms apart
//     (auto-repeat), posted from another thread as a keyboard would deliver
//     them however busy the program is; from the last key's release until
//     the event loop is idle (every key handled, every paint done).
// first_paint_file: the same start with a font file named on the command
// line (one no set installs), the starts with and without it taking turns.
// The follow figures run in one child with the set and a folder of its own
// that fontconfig reads as well:
//   follow_add: a font file renamed into that folder until the list shows
//     its family; follow_remove: the file removed until the list has lost it;
//   follow_add_gap, follow_remove_gap: the longest lateness of a 5 ms
//     repeating timer meanwhile, the longest an event of the main thread
//     waited while the fonts were read again and the list refilled.
// --only takes a comma-separated subset of first,list,page,hold,follow.
// --sample-text TEXT has every row show TEXT (the list, paging and holding
// figures) rather than its family's name: a text of mixed scripts and
// directions against a Latin one of the same length.
// --desktop-rules runs every figure with the set's fonts.conf plus the
// system's /etc/fonts/conf.d, as a desktop configures fontconfig (its rules
// make every match several times dearer): written as fonts-desktop.conf
// beside the set's own.
// --cold starts every child with the set's font files and the program's
// metrics cache dropped from the kernel's page cache, as after a boot or, on
// a machine that reclaims cold file pages (DAMON), after a minute unused; by
// default every child starts with them all read, so that runs do not depend
// on what ran before.
// Every child has XDG_CACHE_HOME in the set's folder (DIR/nN/xdg-cache), so
// the metrics cache written by one run (the first, uncounted, one) serves
// the next; --no-metrics-cache removes it before every child instead.
// --scale S runs every child with QT_SCALE_FACTOR=S (a HiDPI screen's device
// pixel ratio); without it the children inherit the benchmark's own.
#include "FontSetFiles.h"
#include "app/FirstPaintProbe.h"
#include "app/FontList.h"
#include "app/InterfaceFont.h"
#include "platform/Application.h"
#include "platform/OwnerDrawListBox.h"
#include "text/FontSystem.h"
#include "text/MetricsCache.h"
#include "text/ProcessSettings.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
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

// CPU time of the calling thread: on a machine shared with other work it
// varies far less than the wall clock.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}


QString scaleFactor;   // --scale: the children's QT_SCALE_FACTOR

// The environment of a run: the font set, a fresh settings directory, the
// set's own cache directory, the offscreen platform.
QStringList runEnvironment(const QString &fontsConf, const QString &configHome)
{
    QStringList env;
    for (char **e = environ; *e; ++e) {
        const QString kv = QString::fromLocal8Bit(*e);
        if (!kv.startsWith(QLatin1String("FONTCONFIG_FILE=")) && !kv.startsWith(QLatin1String("XDG_CONFIG_HOME="))
            && !kv.startsWith(QLatin1String("XDG_CACHE_HOME=")) && !kv.startsWith(QLatin1String("QT_QPA_PLATFORM="))
            && (scaleFactor.isEmpty() || !kv.startsWith(QLatin1String("QT_SCALE_FACTOR="))))
            env << kv;
    }
    if (!scaleFactor.isEmpty())
        env << QStringLiteral("QT_SCALE_FACTOR=") + scaleFactor;
    env << QStringLiteral("FONTCONFIG_FILE=") + fontsConf << QStringLiteral("XDG_CONFIG_HOME=") + configHome
        << QStringLiteral("XDG_CACHE_HOME=") + QFileInfo(fontsConf).absolutePath() + QStringLiteral("/xdg-cache")
        << QStringLiteral("QT_QPA_PLATFORM=offscreen");
    return env;
}

bool coldFiles = false;         // --cold
bool noMetricsCache = false;    // --no-metrics-cache

struct ChildRun {
    bool ok = false;
    double untilFirstLineMs = 0;   // spawn to the first line of output
    QByteArray output;
    long maxRssKb = 0;
};

// Spawns a program, reads its standard output to the end, and reaps it with
// its resource use. The font files of the child's set are settled first.
ChildRun runChild(const QString &program, const QStringList &args, const QStringList &env, int timeoutMs)
{
    for (const QString &e : env) {
        if (e.startsWith(QLatin1String("FONTCONFIG_FILE=")))
            settleFontFiles(e.mid(16), coldFiles);
        if (e.startsWith(QLatin1String("XDG_CACHE_HOME="))) {
            const QString cache = e.mid(15) + QStringLiteral("/quorvel/face-metrics");
            if (noMetricsCache)
                QFile::remove(cache);
            else
                settleFile(cache, coldFiles);
        }
    }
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

// The fonts.conf of the set of n families, made when missing.
QString fontSet(const QString &setsDir, int n)
{
    const QString dir = setsDir + QStringLiteral("/n%1").arg(n);
    const QString conf = dir + QStringLiteral("/fonts.conf");
    if (QFileInfo::exists(conf))
        return conf;
    const QString script = makeFontsetScript();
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

// The set's config with the desktop's rules included; empty on failure.
QString withDesktopRules(const QString &conf)
{
    QFile in(conf);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = in.readAll();
    const int end = text.lastIndexOf("</fontconfig>");
    if (end < 0)
        return {};
    text.insert(end, "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n");
    const QString desktop = QFileInfo(conf).absolutePath() + QStringLiteral("/fonts-desktop.conf");
    QFile out(desktop);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size())
        return {};
    return desktop;
}

// A font file no set installs, opened from the command line.
const char *const OpenedFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

void firstPaint(int n, const QString &conf, const QString &program, int runs)
{
    std::vector<double> times, reported, withFile;
    std::vector<double> peaks;
    const bool fileThere = QFileInfo::exists(QString::fromLatin1(OpenedFontFile));
    // The starts with and without the file take turns, so that a change in
    // the machine's load falls on both alike.
    for (int i = 0; i <= runs; ++i) {   // the first run warms the caches
        for (const bool file : {false, true}) {
            if (file && !fileThere)
                continue;
            QTemporaryDir home;
            QStringList env = runEnvironment(conf, home.path());
            env << QStringLiteral("QUORVEL_BENCH_EXIT_AFTER_PAINT=1");
            const QStringList args = file ? QStringList{QString::fromLatin1(OpenedFontFile)} : QStringList{};
            const ChildRun r = runChild(program, args, env, 120000);
            if (!r.ok) {
                std::fprintf(stderr, "first paint run failed (%d families): %s\n", n, r.output.constData());
                return;
            }
            if (i == 0)
                continue;
            if (file) {
                withFile.push_back(r.untilFirstLineMs);
                continue;
            }
            times.push_back(r.untilFirstLineMs);
            const int at = r.output.indexOf("first_paint_ms=");
            if (at >= 0)
                reported.push_back(r.output.mid(at + 15).split(' ').value(0).toDouble());
            peaks.push_back(r.maxRssKb / 1024.0);
        }
    }
    report(n, "first_paint", stats(times));
    report(n, "first_paint_reported", stats(reported));
    report(n, "first_paint_peak", stats(peaks), "mb");
    if (!withFile.empty())
        report(n, "first_paint_file", stats(withFile));
    if (noMetricsCache)
        return;
    // The metrics cache the runs left: its size, and reading it (settled
    // as the font files are).
    const QString cache = QFileInfo(conf).absolutePath() + QStringLiteral("/xdg-cache/quorvel/face-metrics");
    std::vector<double> reads;
    for (int i = 0; i < runs; ++i) {
        settleFile(cache, coldFiles);
        MetricsCache c(cache);
        const double start = nowMs();
        if (!c.load())
            return;
        reads.push_back(nowMs() - start);
    }
    report(n, "metrics_cache_read", stats(reads));
    std::printf("families=%d figure=metrics_cache_bytes value=%lld\n", n, QFileInfo(cache).size());
    std::fflush(stdout);
}

// The main window of a child that has the font set, sized 1024 x 768 and
// shown, after its first paint of the list; false when it never painted.
QString sampleText;   // --sample-text: the sample text every row shows; none: its name

// A child's arguments, with what it shares with this run.
QStringList childArgs(QStringList args)
{
    if (!sampleText.isEmpty())
        args << QStringLiteral("--sample-text") << sampleText;
    return args;
}

bool showWindow(TMainForm &w)
{
    // A window the size of a small screen, rather than the layout's.
    w.resize(1024, 768);
    if (!sampleText.isEmpty())
        w.SampleTextEdit->setText(sampleText);
    bool painted = false;
    const auto c = QObject::connect(w.AllFontsBox, &OwnerDrawListBox::painted, [&] { painted = true; });
    w.show();
    const double until = nowMs() + 120000;
    while (!painted && nowMs() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QObject::disconnect(c);
    if (!painted)
        std::fprintf(stderr, "the list never painted\n");
    return painted;
}

// The list with the focus, its caret and top row on the first row, so that
// the first Page Down scrolls a screenful too.
OwnerDrawListBox *listAtTop(TMainForm &w)
{
    OwnerDrawListBox *list = w.AllFontsBox;
    list->setFocus();
    list->setItemIndex(0);
    list->setTopIndex(0);
    return list;
}

// Tells when the event loop has run dry. A sentinel event posted at the
// lowest priority is delivered only after every event queued before it;
// when it comes back twice in a row with nothing painted in between, timers
// due by then have run too, and nothing is left to do.
class IdleWatch : public QObject {
public:
    explicit IdleWatch(OwnerDrawListBox *list)
    {
        connect(list, &OwnerDrawListBox::painted, this, [this] { ++m_paints; });
    }

    int paints() const { return m_paints; }

    // Runs the event loop until ready() holds and the loop is idle. Returns
    // the moment the first of the two quiet sentinels arrived, or -1 after
    // timeoutMs.
    double wait(std::function<bool()> ready, int timeoutMs)
    {
        QEventLoop loop;
        m_loop = &loop;
        m_ready = std::move(ready);
        m_quietSince = -1;
        m_idleAt = -1;
        postSentinel();
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        m_loop = nullptr;
        return m_idleAt;
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != sentinelType())
            return QObject::event(e);
        if (!m_loop)
            return true;
        const double now = nowMs();
        if (!m_ready()) {
            m_quietSince = -1;
        } else if (m_quietSince >= 0 && m_paints == m_paintsAtSentinel) {
            m_idleAt = m_quietSince;
            m_loop->quit();
            return true;
        } else {
            m_quietSince = now;
        }
        postSentinel();
        return true;
    }

private:
    static QEvent::Type sentinelType()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    void postSentinel()
    {
        m_paintsAtSentinel = m_paints;
        QCoreApplication::postEvent(this, new QEvent(sentinelType()), INT_MIN);
    }

    QEventLoop *m_loop = nullptr;
    std::function<bool()> m_ready;
    int m_paints = 0;
    int m_paintsAtSentinel = 0;
    double m_quietSince = -1;
    double m_idleAt = -1;
};

struct ChildApp {
    int argc = 1;
    char name[16] = "bench_fontlist";
    char *argv[2] = {name, nullptr};
};

// The list figures, inside a child that has the font set.
int listChild(int n, int runs, bool saveShots)
{
    ChildApp args;
    Application app(args.argc, args.argv);
    FontSystem &fonts = FontSystem::instance();
    useInterfaceFont(app, 96);
    TMainForm w;
    if (!showWindow(w))
        return 1;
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

    // Update Fonts: fontconfig's configuration and folders read again (no
    // folder changed, so from its caches), the list loaded and painted.
    std::vector<double> update;
    for (int i = 0; i < runs; ++i) {
        const double t = nowMs();
        w.UpdateFontsItemClick();
        list->repaintNow();
        update.push_back(nowMs() - t);
    }
    report(n, "update_fonts", stats(update));
    Stats peak;
    peak.median = peak.min = peak.max = FirstPaintProbe::peakKb() / 1024.0;
    peak.runs = 1;
    report(n, "peak_after_scroll", peak, "mb");
    return 0;
}

// A font installed and removed while the list shows the set, as another
// program would (written beside the watched folder, then renamed into it):
// until the list shows it and until it is gone again, with the longest wait
// of a 5 ms repeating timer meanwhile, the longest any event of the main
// thread waited. Prints follow_add_ms=..., follow_remove_ms=...,
// follow_add_gap_ms=..., follow_remove_gap_ms=... (every run's).
int followChild(const QString &folder, int runs)
{
    ChildApp args;
    Application app(args.argc, args.argv);
    useInterfaceFont(app, 96);
    TMainForm w;
    if (!showWindow(w))
        return 1;
    OwnerDrawListBox *list = w.AllFontsBox;
    const QString family = QStringLiteral("DejaVu Serif");
    const QString staged = folder + QStringLiteral("/../staged.ttf");
    const QString installed = folder + QStringLiteral("/DejaVuSerif.ttf");
    if (list->items().contains(family)) {
        std::fprintf(stderr, "%s is installed already\n", qPrintable(family));
        return 1;
    }

    // Runs the event loop until shows() (checked every 5 ms) holds; the time
    // it took and the timer's longest lateness, or -1 when it never held.
    auto until = [&](const std::function<bool()> &shows, double &gap) {
        constexpr int TickMs = 5;
        QEventLoop loop;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(TickMs);
        const double start = nowMs();
        double last = start, took = -1;
        gap = 0;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const double now = nowMs();
            gap = std::max(gap, now - last - TickMs);
            last = now;
            if (shows()) {
                took = now - start;
                loop.quit();
            } else if (now - start > 30000) {
                loop.quit();
            }
        });
        tick.start();
        loop.exec();
        return took;
    };

    QByteArray add = "follow_add_ms=", remove = "follow_remove_ms=", addGap = "follow_add_gap_ms=",
               removeGap = "follow_remove_gap_ms=";
    for (int i = 0; i < runs; ++i) {
        const QByteArray comma = i ? "," : "";
        if (!QFile::copy(QString::fromLatin1(OpenedFontFile), staged))
            return 1;
        double gap = 0;
        if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(installed).constData()) != 0)
            return 1;
        const double added = until([&] { return list->items().contains(family); }, gap);
        if (added < 0) {
            std::fprintf(stderr, "the installed font never showed\n");
            return 1;
        }
        add += comma + QByteArray::number(added, 'f', 1);
        addGap += comma + QByteArray::number(gap, 'f', 1);
        QFile::remove(installed);
        const double removed = until([&] { return !list->items().contains(family); }, gap);
        if (removed < 0) {
            std::fprintf(stderr, "the removed font never left the list\n");
            return 1;
        }
        remove += comma + QByteArray::number(removed, 'f', 1);
        removeGap += comma + QByteArray::number(gap, 'f', 1);
    }
    std::printf("%s\n%s\n%s\n%s\n", add.constData(), addGap.constData(), remove.constData(), removeGap.constData());
    return 0;
}

// Page Down from the top of the list to its end, one press at a time, each
// timed until the event loop is idle. Prints page_ms=... and page_cpu_ms=...
// (every press, wall clock and this thread's CPU time) and peak_kb=... after
// the whole list.
int pageChild()
{
    ChildApp args;
    Application app(args.argc, args.argv);
    useInterfaceFont(app, 96);
    TMainForm w;
    if (!showWindow(w))
        return 1;
    OwnerDrawListBox *list = listAtTop(w);
    IdleWatch idle(list);
    idle.wait([] { return true; }, 60000);
    QByteArray line = "page_ms=", cpuLine = "page_cpu_ms=";
    int presses = 0;
    for (;;) {
        const int top = list->topIndex();
        const int caret = list->itemIndex();
        const double t = nowMs();
        const double cpu = threadCpuMs();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::sendEvent(list, &press);
        QCoreApplication::sendEvent(list, &release);
        const double at = idle.wait([] { return true; }, 60000);
        if (at < 0) {
            std::fprintf(stderr, "the list never went idle after a Page Down\n");
            return 1;
        }
        if (list->topIndex() == top) {
            if (list->itemIndex() == caret)
                break;   // the end of the list
            continue;    // the caret moved within the screen: no new rows
        }
        const QByteArray comma = presses++ ? "," : "";
        line += comma + QByteArray::number(at - t, 'f', 2);
        cpuLine += comma + QByteArray::number(threadCpuMs() - cpu, 'f', 2);
    }
    std::printf("%s\n%s\npeak_kb=%ld\n", line.constData(), cpuLine.constData(), FirstPaintProbe::peakKb());
    return presses > 0 ? 0 : 1;
}

// Page Down held for a second from the top of the list: presses 40 ms apart,
// posted by another thread whatever the event loop is doing. Prints
// hold_idle_ms=... (from the last release until idle), the keys and the
// list's paints.
int holdChild()
{
    constexpr int Presses = 25;
    constexpr int RepeatMs = 40;
    ChildApp args;
    Application app(args.argc, args.argv);
    useInterfaceFont(app, 96);
    TMainForm w;
    if (!showWindow(w))
        return 1;
    OwnerDrawListBox *list = listAtTop(w);
    IdleWatch idle(list);
    idle.wait([] { return true; }, 60000);

    // Counts the keys the list has finished handling.
    struct KeyCounter : QObject {
        int handled = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::KeyRelease)
                ++handled;
            return false;
        }
    } counter;
    list->installEventFilter(&counter);

    const int paintsBefore = idle.paints();
    std::atomic<double> releasedAt{-1};
    std::thread keyboard([&] {
        const double start = nowMs();
        for (int i = 0; i < Presses; ++i) {
            const double due = start + i * RepeatMs;
            while (nowMs() < due)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            const bool last = i == Presses - 1;
            QCoreApplication::postEvent(list, new QKeyEvent(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier,
                                                            QString(), i > 0));
            QCoreApplication::postEvent(list, new QKeyEvent(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier,
                                                            QString(), !last));
            if (last)
                releasedAt = nowMs();
        }
    });
    const double at = idle.wait([&] { return counter.handled == Presses; }, 600000);
    keyboard.join();
    if (at < 0) {
        std::fprintf(stderr, "the list never went idle after holding Page Down\n");
        return 1;
    }
    std::printf("hold_idle_ms=%.2f\nhold_keys=%d\nhold_paints=%d\n", at - releasedAt.load(), counter.handled,
                idle.paints() - paintsBefore);
    return 0;
}

// One number after "key=" in a child's output; NaN when missing.
double outputValue(const QByteArray &output, const QByteArray &key)
{
    for (const QByteArray &line : output.split('\n'))
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1).toDouble();
    return std::nan("");
}

void pagingFigures(int n, const QString &self, const QString &conf, int runs)
{
    std::vector<double> presses, cpu, worsts, peaks;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir home;
        const ChildRun r = runChild(self, childArgs({QStringLiteral("--page-child")}), runEnvironment(conf, home.path()), 1800000);
        if (!r.ok) {
            std::fprintf(stderr, "paging run failed for %d families\n", n);
            return;
        }
        double worst = 0;
        for (const QByteArray &line : r.output.split('\n'))
            if (line.startsWith("page_ms="))
                for (const QByteArray &v : line.mid(8).split(',')) {
                    presses.push_back(v.toDouble());
                    worst = std::max(worst, v.toDouble());
                }
            else if (line.startsWith("page_cpu_ms="))
                for (const QByteArray &v : line.mid(12).split(','))
                    cpu.push_back(v.toDouble());
        worsts.push_back(worst);
        peaks.push_back(outputValue(r.output, "peak_kb") / 1024.0);
    }
    Stats all = stats(presses);
    std::printf("families=%d figure=page_down_new median_ms=%.1f min_ms=%.1f max_ms=%.1f presses=%d runs=%d\n", n,
                all.median, all.min, all.max, all.runs, runs);
    report(n, "page_down_new_worst", stats(worsts));
    report(n, "page_down_new_cpu", stats(cpu));
    report(n, "peak_after_paging", stats(peaks), "mb");
}

// The set's fonts.conf with a folder of the run's own added, empty at the
// start; that folder in `folder`.
QString withOwnFolder(const QString &conf, const QString &dir, QString &folder)
{
    folder = dir + QStringLiteral("/fonts");
    if (!QDir().mkpath(folder))
        return {};
    const QString own = dir + QStringLiteral("/fonts.conf");
    QFile out(own);
    const QByteArray text = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                            "<fontconfig>\n  <include>" + QFile::encodeName(conf) + "</include>\n  <dir>"
                          + QFile::encodeName(folder) + "</dir>\n</fontconfig>\n";
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
        return {};
    return own;
}

void followFigures(int n, const QString &self, const QString &conf, int runs)
{
    QTemporaryDir home, fonts;
    QString folder;
    const QString own = withOwnFolder(conf, fonts.path(), folder);
    if (own.isEmpty() || !QFileInfo::exists(QString::fromLatin1(OpenedFontFile)))
        return;
    QStringList env = runEnvironment(own, home.path());
    // The set's cache folder, not the run's own: the metrics cache the
    // other figures left serves this child too.
    env.replaceInStrings(QRegularExpression(QStringLiteral("^XDG_CACHE_HOME=.*")),
                         QStringLiteral("XDG_CACHE_HOME=") + QFileInfo(conf).absolutePath() + QStringLiteral("/xdg-cache"));
    settleFontFiles(conf, coldFiles);   // runChild settles only the run's own folder
    const ChildRun r = runChild(self, {QStringLiteral("--follow-child"), folder, QStringLiteral("--runs"),
                                       QString::number(runs)}, env, 600000);
    if (!r.ok) {
        std::fprintf(stderr, "follow run failed for %d families\n", n);
        return;
    }
    for (const char *key : {"follow_add_ms", "follow_add_gap_ms", "follow_remove_ms", "follow_remove_gap_ms"}) {
        std::vector<double> v;
        for (const QByteArray &line : r.output.split('\n'))
            if (line.startsWith(QByteArray(key) + '='))
                for (const QByteArray &x : line.mid(int(std::strlen(key)) + 1).split(','))
                    v.push_back(x.toDouble());
        QByteArray figure(key);
        figure.chop(3);   // "_ms"
        report(n, figure.constData(), stats(v));
    }
}

void holdFigures(int n, const QString &self, const QString &conf, int runs)
{
    std::vector<double> idleMs, paints;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir home;
        const ChildRun r = runChild(self, childArgs({QStringLiteral("--hold-child")}), runEnvironment(conf, home.path()), 900000);
        if (!r.ok) {
            std::fprintf(stderr, "holding run failed for %d families\n", n);
            return;
        }
        idleMs.push_back(outputValue(r.output, "hold_idle_ms"));
        paints.push_back(outputValue(r.output, "hold_paints"));
    }
    report(n, "hold_page_down_idle", stats(idleMs));
    const Stats p = stats(paints);
    std::printf("families=%d figure=hold_page_down_paints median=%.0f min=%.0f max=%.0f runs=%d\n", n, p.median,
                p.min, p.max, p.runs);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    applyTextProcessSettings();
    int runs = 5;
    bool saveShots = false;
    QString setsDir = QStringLiteral("/tmp/quorvel-fontsets");
    std::vector<int> sizes;
    int childN = 0;
    QString child, followFolder;
    QStringList only{QStringLiteral("first"), QStringLiteral("list"), QStringLiteral("page"), QStringLiteral("hold"),
                      QStringLiteral("follow")};
    bool desktopRules = false;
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
        else if (a == QLatin1String("--page-child") || a == QLatin1String("--hold-child"))
            child = a;
        else if (a == QLatin1String("--follow-child") && i + 1 < argc)
            followFolder = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--only") && i + 1 < argc)
            only = QString::fromLocal8Bit(argv[++i]).split(QLatin1Char(','));
        else if (a == QLatin1String("--desktop-rules"))
            desktopRules = true;
        else if (a == QLatin1String("--cold"))
            coldFiles = true;
        else if (a == QLatin1String("--no-metrics-cache"))
            noMetricsCache = true;
        else if (a == QLatin1String("--sample-text") && i + 1 < argc)
            sampleText = QString::fromUtf8(argv[++i]);
        else if (a == QLatin1String("--scale") && i + 1 < argc && std::atof(argv[i + 1]) > 0)
            scaleFactor = QString::fromLocal8Bit(argv[++i]);
        else if (a.toInt() > 0)
            sizes.push_back(a.toInt());
        else {
            std::fprintf(stderr,
                         "usage: bench_fontlist [--runs R] [--sets DIR] [--save-shots] [--only FIGURES] "
                         "[--desktop-rules] [--cold] [--no-metrics-cache] [--sample-text TEXT] [--scale S] [N ...]\n");
            return 2;
        }
    }
    if (childN > 0)
        return listChild(childN, runs, saveShots);
    if (child == QLatin1String("--page-child"))
        return pageChild();
    if (child == QLatin1String("--hold-child"))
        return holdChild();
    if (!followFolder.isEmpty())
        return followChild(followFolder, runs);
    if (sizes.empty())
        sizes = {200, 1000, 5000, 10000};

    const QString self = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath();
    QString program = qEnvironmentVariable("QUORVEL_BINARY");
    if (program.isEmpty())
        program = QFileInfo(self).absolutePath() + QStringLiteral("/../app/quorvel");
    if (!QFileInfo(program).isExecutable()) {
        std::fprintf(stderr, "no program at %s (set QUORVEL_BINARY)\n", qPrintable(program));
        return 2;
    }

    for (int n : sizes) {
        QString conf = fontSet(setsDir, n);
        if (!conf.isEmpty() && desktopRules)
            conf = withDesktopRules(conf);
        if (conf.isEmpty())
            return 1;
        if (only.contains(QLatin1String("first")))
            firstPaint(n, conf, program, runs);
        if (only.contains(QLatin1String("list"))) {
            QTemporaryDir home;
            QStringList args{QStringLiteral("--list-child"), QString::number(n), QStringLiteral("--runs"),
                             QString::number(runs)};
            if (saveShots)
                args << QStringLiteral("--save-shots");
            const ChildRun r = runChild(self, childArgs(args), runEnvironment(conf, home.path()), 600000);
            std::fwrite(r.output.constData(), 1, size_t(r.output.size()), stdout);
            std::fflush(stdout);
            if (!r.ok)
                std::fprintf(stderr, "list figures failed for %d families\n", n);
        }
        if (only.contains(QLatin1String("page")))
            pagingFigures(n, self, conf, runs);
        if (only.contains(QLatin1String("hold")))
            holdFigures(n, self, conf, runs);
        if (only.contains(QLatin1String("follow")))
            followFigures(n, self, conf, runs);
    }
    return 0;
}
