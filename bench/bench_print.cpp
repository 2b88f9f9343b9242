// Cost of Print Fonts with many installed families: the printout of the
// whole list, one copy, to a PDF file on the printing object's printer.
// Prints name=value lines, times in milliseconds: the first printout in the
// process and the median of the later ones, each also split into drawing
// the pages and ending the job (where the PDF writer embeds the fonts), then
// the first printout's CPU time, the pages, the file's size, and the
// process's peak resident memory (VmHWM) after the first printout and at the
// end.
//
//   bench_print [--runs R] [--sets DIR] [--keep] [--cold] [N]
//
// N defaults to 1000, R to 3. The fonts are DIR/nN (DIR defaults to
// /tmp/quorvel-fontsets), a set made by make-fontset when missing
// ($QUORVEL_MAKE_FONTSET, else bench/make-fontset). The PDF is written to
// a temporary directory, removed afterwards unless --keep is given. The
// set's font files are all read into the page cache first, or with --cold
// dropped from it.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "FontSetFiles.h"
#include "app/FirstPaintProbe.h"
#include "platform/Application.h"
#include "text/FontSystem.h"
#include "printing/FontPrinting.h"
#include "platform/QtPrinter.h"
#include "text/ProcessSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {


// The fonts.conf of the set of n families, made first when missing.
QString fontSet(const QString &setsDir, int n)
{
    const QString dir = QDir(setsDir).filePath(QStringLiteral("n%1").arg(n));
    const QString conf = QDir(dir).filePath(QStringLiteral("fonts.conf"));
    if (QFileInfo::exists(conf))
        return conf;
    const QString script = makeFontsetScript();
    if (script.isEmpty()) {
        std::fprintf(stderr, "no font set at %s and no make-fontset to make one\n", qPrintable(dir));
        return QString();
    }
    QDir().mkpath(setsDir);
    if (QProcess::execute(script, {QStringLiteral("-q"), QString::number(n), dir}) != 0) {
        std::fprintf(stderr, "make-fontset %d %s failed\n", n, qPrintable(dir));
        return QString();
    }
    return conf;
}

// The printer with the time spent ending each job kept apart.
class TimedPrinter : public Printer {
public:
    explicit TimedPrinter(Printer &inner) : m_inner(inner) {}
    double endMs = 0;
    void setTitle(const QString &t) override { m_inner.setTitle(t); }
    void beginDoc() override { m_inner.beginDoc(); }
    void newPage() override { m_inner.newPage(); }
    void endDoc() override
    {
        QElapsedTimer t;
        t.start();
        m_inner.endDoc();
        endMs += t.nsecsElapsed() / 1e6;
    }
    int pageNumber() const override { return m_inner.pageNumber(); }
    int pageWidth() const override { return m_inner.pageWidth(); }
    int pageHeight() const override { return m_inner.pageHeight(); }
    Canvas &canvas() override { return m_inner.canvas(); }

private:
    Printer &m_inner;
};

struct Run {
    double totalMs, endMs, cpuMs;
};

// CPU time of the process: on a machine shared with other work it varies
// far less than the wall clock.
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int pdfPages(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QString text = QString::fromLatin1(f.readAll());
    return int(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"))));
}

} // namespace

int main(int argc, char **argv)
{
    applyTextProcessSettings();
    int runs = 3, families = 1000;
    bool keep = false, cold = false;
    QString setsDir = QStringLiteral("/tmp/quorvel-fontsets");
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, atoi(argv[++i]));
        else if (a == "--sets" && i + 1 < argc)
            setsDir = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--keep")
            keep = true;
        else if (a == "--cold")
            cold = true;
        else
            families = std::max(0, atoi(argv[i]));
    }

    // The font set and the platform are chosen before anything asks for a
    // font or a screen.
    const QString conf = fontSet(setsDir, families);
    if (conf.isEmpty())
        return 2;
    settleFontFiles(conf, cold);
    qputenv("FONTCONFIG_FILE", QFile::encodeName(conf));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir work;
    work.setAutoRemove(!keep);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(work.filePath(QStringLiteral("config"))));
    Application app(argc, argv);

    const QString pdf = work.filePath(QStringLiteral("fonts.pdf"));
    FontPrinting printing;
    QPrinter &printer = printing.printer();
    printer.setOutputFileName(pdf);
    FontPrintout::Input input;
    input.entries = FontSystem::instance().installedFamilies();
    input.charsetCaption = QStringLiteral("Default");

    std::vector<Run> results;
    long firstPeakKb = -1;
    for (int r = 0; r < runs; ++r) {
        QtPrinter device(printer);
        TimedPrinter timed(device);
        QElapsedTimer t;
        t.start();
        const double cpu = processCpuMs();
        Application::guard([&] { FontPrintout(timed, input).print(1); });
        results.push_back({t.nsecsElapsed() / 1e6, timed.endMs, processCpuMs() - cpu});
        if (r == 0)
            firstPeakKb = FirstPaintProbe::peakKb();
    }
    const Run first = results.front();
    std::vector<Run> later(results.begin() + 1, results.end());
    std::sort(later.begin(), later.end(),
              [](const Run &a, const Run &b) { return a.totalMs < b.totalMs; });

    std::printf("families=%d\n", families);
    std::printf("rows=%d\n", int(input.entries.size()));
    std::printf("first_ms=%.1f\n", first.totalMs);
    std::printf("first_pages_ms=%.1f\n", first.totalMs - first.endMs);
    std::printf("first_end_job_ms=%.1f\n", first.endMs);
    std::printf("first_cpu_ms=%.1f\n", first.cpuMs);
    if (!later.empty()) {
        const Run &median = later[later.size() / 2];
        std::printf("later_median_ms=%.1f\n", median.totalMs);
        std::printf("later_median_pages_ms=%.1f\n", median.totalMs - median.endMs);
        std::printf("later_median_end_job_ms=%.1f\n", median.endMs);
    }
    std::printf("pages=%d\n", pdfPages(pdf));
    std::printf("file_bytes=%lld\n", static_cast<long long>(QFileInfo(pdf).size()));
    std::printf("file_mb=%.2f\n", QFileInfo(pdf).size() / 1048576.0);
    std::printf("first_peak_mb=%.1f\n", firstPeakKb / 1024.0);
    std::printf("peak_mb=%.1f\n", FirstPaintProbe::peakKb() / 1024.0);
    if (keep)
        std::printf("pdf=%s\n", qPrintable(pdf));
    return 0;
}
