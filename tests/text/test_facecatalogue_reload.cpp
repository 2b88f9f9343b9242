// The catalogue's fonts read afresh and files opened for the run: faces keep
// their numbers while their files stay (the caches keyed on them stay
// right), a face whose file went is in no family and keeps a valid file
// name, new faces come after, and opened files stay opened across a reload;
// alike whether the fresh faces are numbered where they are read (against
// the numbers taken before) or in the reload, as when those numbers are out
// of date.
#include "text/FaceCatalogue.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#include <fontconfig/fontconfig.h>

namespace {

const char *const DejaVu = "/usr/share/fonts/truetype/dejavu/";
const char *const Liberation = "/usr/share/fonts/truetype/liberation2/";

} // namespace

class TestFaceCatalogueReload : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString fonts() const { return m_dir.filePath("fonts"); }

    static int faceOf(FaceCatalogue &c, const QString &family)
    {
        return c.resolve(family, false, false).face;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(fonts()));
        QVERIFY(QFile::copy(QString(DejaVu) + "DejaVuSans.ttf", fonts() + "/A.ttf"));
        QVERIFY(QFile::copy(QString(DejaVu) + "DejaVuSerif.ttf", fonts() + "/B.ttf"));
        QFile conf(m_dir.filePath("fonts.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("<?xml version=\"1.0\"?>\n<fontconfig><dir>" + QFile::encodeName(fonts()) + "</dir><cachedir>"
                   + QFile::encodeName(m_dir.filePath("cache")) + "</cachedir></fontconfig>\n");
        conf.close();
        qputenv("FONTCONFIG_FILE", QFile::encodeName(conf.fileName()));
    }

    void reloadKeepsNumbers_data()
    {
        QTest::addColumn<QString>("numbered");
        QTest::newRow("in the reload") << "reload";
        QTest::newRow("where read") << "read";
        QTest::newRow("where read, out of date") << "stale";
    }
    void reloadKeepsNumbers()
    {
        QFETCH(QString, numbered);
        // The fonts as initTestCase left them, for each row.
        QFile::remove(fonts() + "/C.ttf");
        if (!QFile::exists(fonts() + "/B.ttf"))
            QVERIFY(QFile::copy(QString(DejaVu) + "DejaVuSerif.ttf", fonts() + "/B.ttf"));
        // The catalogue starts from fontconfig's current config: the last
        // row's, read before the files were put back.
        FcConfig *now = FcInitLoadConfigAndFonts();
        QVERIFY(now);
        QVERIFY(FcConfigSetCurrent(now));
        FcConfigDestroy(now);
        FaceCatalogue c;
        const std::shared_ptr<const FaceCatalogue::Places> early = c.places();
        const auto fresh = [&](const QByteArrayList &files) {
            std::shared_ptr<const FaceCatalogue::Places> places;
            if (numbered == "read")
                places = c.places();
            else if (numbered == "stale")
                places = early;
            return std::make_unique<FaceCatalogue::Fresh>(files, places);
        };
        QVERIFY(c.names().contains("DejaVu Sans"));
        QVERIFY(c.names().contains("DejaVu Serif"));
        const int a = faceOf(c, "DejaVu Sans");
        const int b = faceOf(c, "DejaVu Serif");
        QVERIFY(a >= 0 && b >= 0 && a != b);

        // An opened file, and its families named; opened twice, once.
        const QByteArray opened = QByteArray(Liberation) + "LiberationMono-Regular.ttf";
        QCOMPARE(c.addFile(opened), QStringList{"Liberation Mono"});
        const int count = c.faceCount();
        QCOMPARE(c.addFile(opened), QStringList{"Liberation Mono"});
        QCOMPARE(c.faceCount(), count);
        const int m = faceOf(c, "Liberation Mono");
        QVERIFY(m >= 0 && c.face(m).application);
        QVERIFY(c.installedFiles("Liberation Mono").isEmpty());
        QCOMPARE(c.addFile(QFile::encodeName(m_dir.filePath("fonts.conf"))), QStringList());

        QVERIFY(QFile::remove(fonts() + "/B.ttf"));
        QVERIFY(QFile::copy(QString(DejaVu) + "DejaVuSansMono.ttf", fonts() + "/C.ttf"));
        c.reload(fresh(c.applicationFiles()));

        QCOMPARE(faceOf(c, "DejaVu Sans"), a);
        QCOMPARE(faceOf(c, "Liberation Mono"), m);
        QVERIFY(!c.names().contains("DejaVu Serif"));
        QVERIFY(c.names().contains("DejaVu Sans Mono"));
        QVERIFY(faceOf(c, "DejaVu Sans Mono") >= count);
        // The gone face's number still names its file, for whatever holds it.
        QCOMPARE(QByteArray(c.face(b).file), QFile::encodeName(fonts() + "/B.ttf"));
        QVERIFY(faceOf(c, "DejaVu Serif") != b);
        QCOMPARE(c.installedFiles("DejaVu Sans"), QStringList{fonts() + "/A.ttf"});
        QCOMPARE(c.applicationFiles(), QByteArrayList{opened});

        // Back again: the same number.
        QVERIFY(QFile::copy(QString(DejaVu) + "DejaVuSerif.ttf", fonts() + "/B.ttf"));
        c.reload(fresh(QByteArrayList()));
        QCOMPARE(faceOf(c, "DejaVu Serif"), b);
        QVERIFY(!c.names().contains("Liberation Mono"));
        QCOMPARE(c.names().count("DejaVu Sans"), 1);
    }
};

QTEST_MAIN(TestFaceCatalogueReload)
#include "test_facecatalogue_reload.moc"
