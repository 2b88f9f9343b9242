// Qt's own font database kept to the interface's fonts, as the program
// starts: Qt knows the interface's families and the fallback fonts it takes
// missing characters from, not every installed family, while the font list
// has them all; a family a QFont names later joins Qt's database and draws
// in its own face; fonts read again keep Qt to the interface's fonts. The
// tests' fonts sit in folders below the one configured folder, as a
// desktop's do (fontconfig's font selection applies to those folders too).
#include "text/FontSpec.h"
#include "text/FontSystem.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <fontconfig/fontconfig.h>

namespace {

// Every family name fontconfig lists with the configuration as at start.
QSet<QString> fontconfigFamilies()
{
    QSet<QString> names;
    FcConfig *config = FcInitLoadConfigAndFonts();
    FcFontSet *set = config ? FcConfigGetFonts(config, FcSetSystem) : nullptr;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8 *v = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &v) == FcResultMatch)
            names.insert(QString::fromUtf8(reinterpret_cast<const char *>(v)));
    }
    if (config)
        FcConfigDestroy(config);
    return names;
}

// The families of the faces fontconfig's current configuration (Qt's) holds.
QSet<QString> currentFamilies()
{
    QSet<QString> names;
    FcFontSet *set = FcConfigGetFonts(nullptr, FcSetSystem);
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8 *v = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &v) == FcResultMatch)
            names.insert(QString::fromUtf8(reinterpret_cast<const char *>(v)));
    }
    return names;
}

// The family of the face the interface font resolves to.
QString interfaceFamily()
{
    return FontSystem::instance().resolve(FontSpec::interfaceFont()).qtFamily;
}
// Installed, but it adds no character to the interface font's fallbacks.
const QString Unneeded = QStringLiteral("Liberation Sans");

} // namespace

class TestQtFonts : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // The tests' font set, one and two folders down; made before
        // anything reads fontconfig's configuration.
        QVERIFY(m_dir.isValid());
        const QString fonts = m_dir.filePath(QStringLiteral("fonts"));
        const QString truetype = fonts + QStringLiteral("/truetype");
        QVERIFY(QDir().mkpath(truetype + QStringLiteral("/noto")));
        for (const char *folder : {"dejavu", "liberation2", "droid"})
            QVERIFY(QFile::link(QStringLiteral("/usr/share/fonts/truetype/") + QLatin1String(folder),
                                truetype + u'/' + QLatin1String(folder)));
        QVERIFY(QFile::link(QStringLiteral("/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf"),
                            truetype + QStringLiteral("/noto/NotoSansDevanagari-Regular.ttf")));
        QFile conf(m_dir.filePath(QStringLiteral("fonts.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("<?xml version=\"1.0\"?><fontconfig><dir>" + QFile::encodeName(fonts) + "</dir><cachedir>"
                   + QFile::encodeName(m_dir.filePath(QStringLiteral("cache")))
                   + "</cachedir><alias><family>sans-serif</family><prefer><family>DejaVu Sans</family>"
                     "</prefer></alias><alias><family>monospace</family><prefer><family>DejaVu Sans Mono"
                     "</family></prefer></alias></fontconfig>");
        conf.close();
        qputenv("FONTCONFIG_FILE", QFile::encodeName(conf.fileName()));
        FontSystem::instance().keepQtToInterfaceFonts();
    }

    void qtHoldsOnlyTheInterfaceFonts()
    {
        const QStringList qt = QFontDatabase::families();
        QVERIFY(!interfaceFamily().isEmpty());
        for (const QString &family : {interfaceFamily(), QStringLiteral("DejaVu Sans"),
                                      QStringLiteral("Noto Sans Devanagari"), QStringLiteral("Droid Sans Fallback")})
            QVERIFY2(qt.contains(family), qPrintable(family + QStringLiteral(" not in ") + qt.join(u',')));
        QVERIFY2(!qt.contains(Unneeded), qPrintable(qt.join(u',')));

        // The list has every family fontconfig lists, Qt's or not.
        const QStringList &listed = FontSystem::instance().installedFamilies();
        const QSet<QString> all = fontconfigFamilies();
        QVERIFY(all.contains(Unneeded));
        for (const QString &family : all)
            QVERIFY2(listed.contains(family), qPrintable(family));
        QCOMPARE(QFontInfo(FontSystem::instance().qfont(FontSpec::interfaceFont(), 96)).family(), interfaceFamily());
    }

    // A QFont of the font system naming a family Qt lacks draws in that
    // family's face, not in a stand-in Qt would pick.
    void aFamilyAskedForLaterJoins()
    {
        FontSystem &fs = FontSystem::instance();
        for (const bool bold : {false, true}) {
            const QFont font = fs.qfont(FontSpec::sample(Unneeded, 20, 0, FontStyle{bold}), 96);
            const QFontInfo info(font);
            QCOMPARE(info.family(), Unneeded);
            QCOMPARE(info.bold(), bold);
        }
        QVERIFY(QFontDatabase::families().contains(Unneeded));
    }

    // The fonts read again: fontconfig's current configuration is Qt's
    // again, not the whole new one, and the list keeps every family.
    void fontsReadAgainKeepQtToTheInterface()
    {
        FontSystem &fs = FontSystem::instance();
        fs.reloadFonts();
        const QSet<QString> qt = currentFamilies();
        QVERIFY(qt.contains(interfaceFamily()));
        QVERIFY2(!qt.contains(Unneeded), qPrintable(QStringList(qt.begin(), qt.end()).join(u',')));
        QVERIFY(fs.installedFamilies().contains(Unneeded));
        QCOMPARE(QFontInfo(fs.qfont(FontSpec::interfaceFont(), 96)).family(), interfaceFamily());
    }
};

QTEST_MAIN(TestQtFonts)
#include "test_qtfonts.moc"
