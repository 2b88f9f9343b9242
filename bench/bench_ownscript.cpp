// What deciding a face's own-script sample costs per row, with many
// installed families: the part of a never-drawn row that the decision adds.
// Prints one name=value line per figure; times in microseconds per row.
//
//   bench_ownscript [--sets DIR] [N ...]
//
// N defaults to 1000 10000; the set for N is DIR/nN (default DIR
// /tmp/quorvel-fontsets-mixed, made by make-mixed-fontset.py, in which a
// tenth of the families have no Latin letters). Runs in this process with
// the set's FONTCONFIG_FILE, one N per child process.
//   index_build_ms: the coverage index's listing of every face (once per
//     process; the list's first paint pays it when nothing asked before);
//   first_us: a row's first decision, over every family of the set, the
//     sample text empty (each row shows its name) and then "Hello";
//   again_us: the same rows asked again, as a repaint asks;
//   replaced: the families whose rows show their own line.
#include "fontlist/OwnScriptSample.h"
#include "text/CoverageIndex.h"
#include "text/FontSystem.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>

#include <cstdio>

namespace {

int child(int argc, char **argv, int n)
{
    QGuiApplication app(argc, argv);
    FontSystem &fonts = FontSystem::instance();
    QStringList families = fonts.installedFamilies();
    QElapsedTimer t;
    t.start();
    fonts.coverage().build();
    std::printf("families=%d figure=index_build_ms value=%.1f\n", n, t.nsecsElapsed() / 1e6);
    for (const QString &text : {QString(), QStringLiteral("Hello")}) {
        OwnScriptSample own;
        int replaced = 0;
        t.restart();
        for (const QString &family : families)
            replaced += own.replacement(family, text.isEmpty() ? family : text).isEmpty() ? 0 : 1;
        const double first = t.nsecsElapsed() / 1e3 / double(families.size());
        t.restart();
        for (const QString &family : families)
            (void)own.replacement(family, text.isEmpty() ? family : text);
        const double again = t.nsecsElapsed() / 1e3 / double(families.size());
        const char *name = text.isEmpty() ? "names" : "hello";
        std::printf("families=%d text=%s figure=first_us value=%.2f\n", n, name, first);
        std::printf("families=%d text=%s figure=again_us value=%.2f\n", n, name, again);
        std::printf("families=%d text=%s figure=replaced value=%d\n", n, name, replaced);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QString sets = QStringLiteral("/tmp/quorvel-fontsets-mixed");
    QList<int> sizes;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--sets") && i + 1 < argc)
            sets = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--child") && i + 1 < argc)
            return child(argc, argv, std::atoi(argv[++i]));
        else
            sizes.append(a.toInt());
    }
    if (sizes.isEmpty())
        sizes = {1000, 10000};
    for (const int n : sizes) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FONTCONFIG_FILE"), QStringLiteral("%1/n%2/fonts.conf").arg(sets).arg(n));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--child"), QString::number(n)});
        if (!p.waitForFinished(600000) || p.exitCode() != 0)
            std::fprintf(stderr, "the child for %d families failed\n", n);
    }
    return 0;
}
