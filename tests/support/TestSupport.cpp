/*
 * Hands out settings directories below one temporary root and condenses recorded refresh signals
 * for comparison.
 */
#include "TestSupport.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace TestSupport {

QString fontsConf()
{
    return qEnvironmentVariable("FONTCONFIG_FILE");
}

QString freshConfigHome()
{
    // Removed with everything in it when the test program ends.
    static QTemporaryDir root;
    static int n = 0;
    // The counter is raised before use, giving config-1, config-2 and so on, so calls do not share
    // a directory.
    const QString dir = root.filePath(QStringLiteral("config-%1").arg(++n));
    QDir().mkpath(dir);
    qputenv("XDG_CONFIG_HOME", dir.toLocal8Bit());
    return dir;
}

QStringList refreshes(const QSignalSpy &spy)
{
    QStringList r;
    for (const QList<QVariant> &args : spy) {
        const QString v = args.at(0).toString();
        // A, A, B, A becomes A, B, A.
        if (r.isEmpty() || r.last() != v)
            r << v;
    }
    return r;
}

}
