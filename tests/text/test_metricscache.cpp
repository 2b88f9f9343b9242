// The metrics cache between runs: each run is a child of this test (a fresh
// process, as a start is) that measures and draws a row for every family at
// several sizes and styles. Whatever changed since the last run (fonts or
// the cache file itself), its rows equal those of a run without a cache, and
// it ends normally.
#include "fontlist/FontRow.h"
#include "platform/Application.h"
#include "platform/Canvas.h"
#include "text/FontSystemTesting.h"
#include "text/MetricsCache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <fcntl.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr char ChildFlag[] = "--measure-rows";

// The child: one line per family, size and style with the row's height and
// a hash of the row drawn, then how many faces it read from their files.
int measureRows()
{
    FontSystem &fs = FontSystem::instance();
    Canvas canvas(96);
    QByteArray out;
    for (const QString &family : fs.installedFamilies()) {
        for (int size : {6, 11, 24, 72}) {
            for (int style = 0; style < 4; ++style) {
                const FontSpec font = FontSpec::sample(family, size, 1, FontStyle{bool(style & 1), bool(style & 2)});
                const int h = FontRow::measure(canvas, font, QString());
                QImage image(420, std::max(h, 1), QImage::Format_RGB32);
                image.fill(Qt::white);
                QPainter painter(&image);
                canvas.setBrushColor(Qt::white);
                canvas.begin(&painter, image.rect());
                FontRow(image.rect(), 140, 280).draw(canvas, family, font, QString());
                canvas.end();
                painter.end();
                const QByteArray pixels(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
                out += family.toUtf8() + '\t' + QByteArray::number(size) + '\t' + QByteArray::number(style) + '\t'
                     + QByteArray::number(h) + '\t'
                     + QCryptographicHash::hash(pixels, QCryptographicHash::Md5).toHex() + '\n';
            }
        }
    }
    out += "read_from_files=" + QByteArray::number(FontSystemTestAccess::metricsReadFromFiles(fs)) + '\n';
    fs.saveMetricsCache(false);
    std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout);
    return 0;
}

struct Run {
    bool ended = false;   // ended normally, exit code 0
    QByteArrayList rows;
    int reads = -1;
    QByteArray errors;
};

Run run(const QString &fontsConf, const QString &cacheHome)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!fontsConf.isEmpty())
        env.insert(QStringLiteral("FONTCONFIG_FILE"), fontsConf);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(ChildFlag)});
    Run r;
    if (!child.waitForFinished(120000))
        return r;
    r.ended = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    r.errors = child.readAllStandardError();
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("read_from_files="))
            r.reads = line.mid(16).toInt();
        else if (!line.isEmpty())
            r.rows.append(line);
    }
    return r;
}

QString cacheFile(const QString &cacheHome)
{
    return cacheHome + QStringLiteral("/quorvel/face-metrics");
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Replaces a file through a rename, as a package upgrade does: the folder
// changes, so fontconfig reads it again.
bool replaceFile(const QString &path, const QByteArray &bytes)
{
    return writeAll(path + QStringLiteral(".new"), bytes)
        && ::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(), QFile::encodeName(path).constData())
               == 0;
}

QString sourceDir()
{
    return qEnvironmentVariable("QUORVEL_SOURCE_DIR");
}

MetricsCache::Record tablesRecord(std::string file, int index, int ascent)
{
    MetricsCache::Record r;
    r.file = std::move(file);
    r.index = index;
    r.stamp = {1000 + index, 2000, 3000, std::uint64_t(ascent)};
    r.metrics.tables = {false, true, 2048, ascent, 400};
    return r;
}

MetricsCache::Record freeTypeRecord(std::string file, int index, std::vector<MetricsCache::SizedMetrics> sizes)
{
    MetricsCache::Record r;
    r.file = std::move(file);
    r.index = index;
    r.stamp = {77, 88, 99, 111};
    r.metrics.kind = MetricsCache::Metrics::Kind::FreeType;
    r.metrics.symbol = true;
    r.metrics.sizes = std::move(sizes);
    return r;
}

// A cache file of these records, loaded.
bool loadRecords(MetricsCache &cache, const std::vector<MetricsCache::Record> &records)
{
    std::vector<const MetricsCache::Record *> pointers;
    for (const MetricsCache::Record &r : records)
        pointers.push_back(&r);
    return cache.write(MetricsCache::encode(pointers, MetricsCache::freeTypeVersion())) && cache.load();
}

std::vector<MetricsCache::Record> decoded(const std::optional<std::vector<unsigned char>> &bytes)
{
    return bytes ? MetricsCache::decode(*bytes, MetricsCache::freeTypeVersion()).value_or(std::vector<MetricsCache::Record>{})
                 : std::vector<MetricsCache::Record>{};
}

} // namespace

class TestMetricsCache : public QObject {
    Q_OBJECT

    // A font folder of its own: TrueType, CFF, a symbol font, a Type 1 font
    // (whose metrics FreeType gives) and a collection of one face.
    QTemporaryDir m_dir;
    QString m_conf;
    QString fonts() const { return m_dir.filePath(QStringLiteral("fonts")); }
    QString font(const char *name) const { return fonts() + u'/' + QLatin1String(name); }

    // Small sfnt fonts of the fuzz corpus under family names of their own
    // ("SOURCE=FAMILY"), saved as a font, or as a collection for a .ttc.
    static QByteArray sfnt(const char *suffix, const QStringList &members)
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("font") + QLatin1String(suffix));
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral("-c"), QStringLiteral(R"(import sys
from fontTools.ttLib import TTFont, TTCollection
fonts = []
for arg in sys.argv[2:]:
    source, family = arg.split('=', 1)
    font = TTFont(source)
    for record in font['name'].names:
        if record.nameID in (1, 4, 16):
            record.string = family
        elif record.nameID == 6:
            record.string = family.replace(' ', '')
    fonts.append(font)
if sys.argv[1].endswith('.ttc'):
    collection = TTCollection()
    collection.fonts = fonts
    collection.save(sys.argv[1])
else:
    fonts[0].save(sys.argv[1])
)"),
                             out}
                     + members);
        if (!py.waitForFinished(60000) || py.exitCode() != 0) {
            qWarning("%s", py.readAllStandardError().constData());
            return {};
        }
        return readAll(out);
    }

    static QString corpus(const char *name)
    {
        return sourceDir() + QStringLiteral("/tests/fuzz/corpus/sfntmetrics/") + QLatin1String(name);
    }

    bool makeFonts()
    {
        QDir(fonts()).removeRecursively();
        QDir(m_dir.filePath(QStringLiteral("fc-cache"))).removeRecursively();
        if (!QDir().mkpath(fonts()))
            return false;
        const QByteArray ttc = sfnt(".ttc", {corpus("DejaVuSans-subset.ttf") + "=Kept Collected A"});
        const QByteArray sans = sfnt(".ttf", {corpus("DejaVuSans-subset.ttf") + "=Kept Sans"});
        const QByteArray cff = sfnt(".otf", {corpus("DejaVuSans-subset-cff.otf") + "=Kept Cff"});
        return !ttc.isEmpty() && writeAll(font("Collection.ttc"), ttc) && !sans.isEmpty()
            && writeAll(font("Sans.ttf"), sans) && !cff.isEmpty() && writeAll(font("SansCff.otf"), cff)
            && QFile::copy(corpus("SymbolTest.ttf"), font("Symbol.ttf"))
            && QFile::copy(QStringLiteral("/usr/share/fonts/type1/urw-base35/NimbusRoman-Italic.t1"), font("Roman.t1"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_conf = m_dir.filePath(QStringLiteral("fonts.conf"));
        QVERIFY(writeAll(m_conf, QStringLiteral("<?xml version=\"1.0\"?>\n"
                                                "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                                                "<fontconfig>\n  <dir>%1</dir>\n  <cachedir>%2</cachedir>\n"
                                                "</fontconfig>\n")
                                     .arg(fonts(), m_dir.filePath(QStringLiteral("fc-cache")))
                                     .toUtf8()));
    }

    // Every family of the tests' font set, at four sizes and four styles:
    // measured and drawn from the cache as from the files, and a run that
    // finds everything in the cache reads no font and leaves the file be.
    void cachedRowsEqualRead()
    {
        QTemporaryDir cache;
        const Run first = run(QString(), cache.path());
        QVERIFY2(first.ended, first.errors.constData());
        QVERIFY(first.rows.size() >= 10 * 16);
        QVERIFY(first.reads > 0);
        struct stat before;
        QCOMPARE(::stat(QFile::encodeName(cacheFile(cache.path())).constData(), &before), 0);

        const Run second = run(QString(), cache.path());
        QVERIFY2(second.ended, second.errors.constData());
        QCOMPARE(second.reads, 0);
        QCOMPARE(second.rows, first.rows);
        struct stat after;
        QCOMPARE(::stat(QFile::encodeName(cacheFile(cache.path())).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }

    // What load() keeps, found again by path and face index: paths that
    // share their start, one path with several faces, a later entry of a
    // face over an earlier one, and a file read in many pieces, its entries
    // (some with the longest path) straddling them.
    void loadedEntriesFound()
    {
        std::vector<MetricsCache::Record> records;
        for (const char *path : {"/f/a.ttf", "/f/a", "/f/a.ttf.bak", "/f/a/b.ttf", "/f/ab.ttf", "/f/A.ttf"})
            for (int index : {0, 2, 65536 + 1})
                records.push_back(tablesRecord(path, index, int(records.size()) + 10));
        records.push_back(freeTypeRecord("/f/a.pfb", 0, {{11, 9, -3}, {24, 19, -6}}));
        for (int i = 0; i < 300; ++i) {
            // Of every length up to the longest, in no order.
            const std::size_t length = 1 + std::size_t(i * 997) % (MetricsCache::MaxPathBytes - 8);
            records.push_back(tablesRecord("/g/" + std::string(length, char('a' + i % 26)) + std::to_string(i), i % 3, i));
        }
        records.push_back(tablesRecord("/g/" + std::string(MetricsCache::MaxPathBytes - 3, 'z'), 0, 7));
        QTemporaryDir dir;
        MetricsCache cache(dir.filePath(QStringLiteral("face-metrics")));
        QVERIFY(loadRecords(cache, records));
        QVERIFY(QFileInfo(cache.path()).size() > 4 * 65536);
        for (const MetricsCache::Record &r : records) {
            const MetricsCache::Metrics *m = cache.find(r.file.c_str(), r.index, r.stamp);
            QVERIFY2(m, r.file.c_str());
            QVERIFY(*m == r.metrics);
            MetricsCache::Stamp touched = r.stamp;
            ++touched.mtimeNs;
            QVERIFY(!cache.find(r.file.c_str(), r.index, touched));
            QVERIFY(!cache.find(r.file.c_str(), r.index + 1, r.stamp));
            QVERIFY(!cache.find((r.file + "x").c_str(), r.index, r.stamp));
            QVERIFY(!cache.find(r.file.substr(0, r.file.size() - 1).c_str(), r.index, r.stamp));
        }
        QVERIFY(!cache.find("/f/a.ttf", 1, records[0].stamp));
        QVERIFY(!cache.find("", 0, records[0].stamp));

        // The same face twice: the later entry is the one kept.
        records.push_back(tablesRecord("/f/a", 2, 500));
        records.back().stamp = records[4].stamp;
        QVERIFY(loadRecords(cache, records));
        QVERIFY(cache.find("/f/a", 2, records[4].stamp));
        QCOMPARE(cache.find("/f/a", 2, records[4].stamp)->tables.ascent, 500);
        QVERIFY(cache.find("/f/a.ttf", 0, records[0].stamp));

        // Damage far into the file, in a later piece, leaves nothing.
        QFile file(cache.path());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(file.size() - 70000));
        QByteArray byte = file.read(1);
        byte[0] = char(byte[0] ^ 0x01);
        QVERIFY(file.seek(file.size() - 70000));
        QCOMPARE(file.write(byte), 1);
        file.close();
        QVERIFY(!cache.load());
        QVERIFY(!cache.find("/f/a.ttf", 0, records[0].stamp));
    }

    // What is written after a run: nothing when nothing changed; a size
    // learnt for a face read at start or for one put this run; the faces
    // given, in their order, and only those.
    void changesWritten()
    {
        const std::vector<MetricsCache::Record> records{
            tablesRecord("/f/b.ttf", 0, 800), freeTypeRecord("/f/a.pfb", 0, {{11, 9, -3}}),
            tablesRecord("/f/a.ttf", 1, 700), tablesRecord("/f/a.ttf", 0, 600)};
        std::vector<MetricsCache::Face> faces;
        for (const MetricsCache::Record &r : records)
            faces.push_back({r.file.c_str(), r.index});
        QTemporaryDir dir;
        MetricsCache cache(dir.filePath(QStringLiteral("face-metrics")));
        QVERIFY(loadRecords(cache, records));
        QVERIFY(!cache.encodeIfChanged(faces));

        // Taken once; a Tables face takes no sizes, and a face never read
        // is not written.
        cache.addSize("/f/a.pfb", 0, {20, 16, -5});
        cache.addSize("/f/a.pfb", 0, {20, 16, -5});
        cache.addSize("/f/a.ttf", 0, {12, 10, -2});
        cache.addSize("/f/c.pfb", 0, {12, 10, -2});
        faces.push_back({"/f/c.pfb", 0});
        std::vector<MetricsCache::Record> expected = records;
        expected[1].metrics.sizes.push_back({20, 16, -5});
        QVERIFY(decoded(cache.encodeIfChanged(faces)) == expected);
        QVERIFY(!cache.encodeIfChanged(faces));
        // find() answers for what load() read only.
        QVERIFY(*cache.find("/f/a.pfb", 0, records[1].stamp) == records[1].metrics);

        cache.put("/f/c.pfb", 3, {5, 6, 7, 8}, {MetricsCache::Metrics::Kind::FreeType, false, {}, {}});
        cache.addSize("/f/c.pfb", 3, {9, 8, -1});
        MetricsCache::Record put = freeTypeRecord("/f/c.pfb", 3, {{9, 8, -1}});
        put.stamp = {5, 6, 7, 8};
        put.metrics.symbol = false;
        faces.insert(faces.begin(), {put.file.c_str(), 3});
        faces.erase(faces.begin() + 3);   // "/f/a.ttf" 1 is gone
        faces.push_back({nullptr, 0});
        QVERIFY(decoded(cache.encodeIfChanged(faces)) == (std::vector{put, expected[0], expected[1], expected[3]}));
        QVERIFY(!cache.encodeIfChanged(faces));
    }

    // The program itself keeps the cache once its window has painted, while
    // it runs, and ends normally at SIGTERM.
    void programWritesAfterFirstPaint()
    {
        const QString program = qEnvironmentVariable("QUORVEL_BINARY");
        if (program.isEmpty())
            QSKIP("QUORVEL_BINARY is not set");
        QTemporaryDir cache, config;
        QProcess quorvel;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        quorvel.setProcessEnvironment(env);
        quorvel.start(program, {});
        QVERIFY(quorvel.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(cacheFile(cache.path())).isFile(), 30000);
        QCOMPARE(quorvel.state(), QProcess::Running);
        const QByteArray bytes = readAll(cacheFile(cache.path()));
        const auto records = MetricsCache::decode(
            std::span(reinterpret_cast<const unsigned char *>(bytes.constData()), std::size_t(bytes.size())),
            MetricsCache::freeTypeVersion());
        QVERIFY(records);
        QVERIFY(records->size() >= 10);
        quorvel.terminate();
        QVERIFY(quorvel.waitForFinished(30000));
        QCOMPARE(quorvel.exitStatus(), QProcess::NormalExit);
        QCOMPARE(quorvel.exitCode(), 0);
    }

    void changesBetweenRuns_data()
    {
        QTest::addColumn<QString>("change");
        // Faces read from their files in the second run; -1: as many as
        // without a cache.
        QTest::addColumn<int>("reads");
        QTest::newRow("font touched") << "touch" << 1;
        QTest::newRow("font replaced by another") << "replace" << 1;
        QTest::newRow("font truncated") << "truncate font" << 1;
        QTest::newRow("font removed") << "remove" << 0;
        QTest::newRow("face added to a collection") << "collection" << 2;
        QTest::newRow("cache truncated") << "truncate cache" << -1;
        QTest::newRow("cache of random bytes") << "random" << -1;
        QTest::newRow("cache of another version") << "version" << -1;
        QTest::newRow("cache with a flipped bit") << "flip" << -1;
        QTest::newRow("directory in the cache's place") << "directory" << -1;
        QTest::newRow("cache folder is a file") << "unwritable" << -1;
        QTest::newRow("cache read-only") << "read-only" << 0;
    }
    void changesBetweenRuns()
    {
        QFETCH(QString, change);
        QFETCH(int, reads);
        QVERIFY(makeFonts());
        QTemporaryDir cacheDir;
        QString cacheHome = cacheDir.path();
        const QString file = cacheFile(cacheHome);
        const Run first = run(m_conf, cacheHome);
        QVERIFY2(first.ended, first.errors.constData());
        QCOMPARE(first.reads, 5);
        const QByteArray written = readAll(file);
        QVERIFY(!written.isEmpty());

        if (change == QLatin1String("touch")) {
            timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 0}};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(font("Sans.ttf")).constData(), times, 0), 0);
        } else if (change == QLatin1String("replace")) {
            // Written over in place: fontconfig still lists the old face.
            QVERIFY(writeAll(font("Sans.ttf"), sfnt(".ttf", {corpus("NotoSansArabic-Regular-subset.ttf") + "=Kept Other"})));
        } else if (change == QLatin1String("truncate font")) {
            QVERIFY(QFile::resize(font("SansCff.otf"), 300));
        } else if (change == QLatin1String("remove")) {
            QVERIFY(QFile::remove(font("Symbol.ttf")));
        } else if (change == QLatin1String("collection")) {
            const QByteArray two = sfnt(".ttc", {corpus("DejaVuSans-subset.ttf") + "=Kept Collected A",
                                                 corpus("NotoSansArabic-Regular-subset.ttf") + "=Kept Collected B"});
            QVERIFY(replaceFile(font("Collection.ttc"), two));
        } else if (change == QLatin1String("truncate cache")) {
            QVERIFY(QFile::resize(file, written.size() / 2));
        } else if (change == QLatin1String("random")) {
            QByteArray noise(written.size(), '\0');
            for (char &c : noise)
                c = char(QRandomGenerator::global()->generate());
            QVERIFY(writeAll(file, noise));
        } else if (change == QLatin1String("version")) {
            QByteArray other = written;
            other[4] = char(other[4] + 1);
            QVERIFY(writeAll(file, other));
        } else if (change == QLatin1String("flip")) {
            QByteArray flipped = written;
            flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x10);
            QVERIFY(writeAll(file, flipped));
        } else if (change == QLatin1String("directory")) {
            QVERIFY(QFile::remove(file));
            QVERIFY(QDir().mkpath(file + QStringLiteral("/inside")));
        } else if (change == QLatin1String("unwritable")) {
            cacheHome = cacheDir.filePath(QStringLiteral("plain-file"));
            QVERIFY(writeAll(cacheHome, "not a folder"));
        } else if (change == QLatin1String("read-only")) {
            QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner));
            QVERIFY(QFile::setPermissions(QFileInfo(file).absolutePath(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }

        const Run second = run(m_conf, cacheHome);
        QTemporaryDir noCache;
        const Run without = run(m_conf, noCache.path());
        QVERIFY2(second.ended, second.errors.constData());
        QVERIFY2(without.ended, without.errors.constData());
        QVERIFY(!without.rows.isEmpty());
        QCOMPARE(second.rows, without.rows);
        QCOMPARE(second.reads, reads < 0 ? without.reads : reads);

        if (change == QLatin1String("directory") || change == QLatin1String("unwritable")) {
            QVERIFY(QFileInfo(cacheHome).exists() && !QFileInfo(cacheFile(cacheHome)).isFile());
        } else if (change != QLatin1String("read-only")) {
            // What the second run wrote: the fonts as they are now, the
            // removed one gone; a third run reads nothing.
            const std::optional<std::vector<MetricsCache::Record>> records
                = MetricsCache::decode(std::span(reinterpret_cast<const unsigned char *>(readAll(file).constData()),
                                                 std::size_t(readAll(file).size())),
                                       MetricsCache::freeTypeVersion());
            QVERIFY(records);
            const QByteArray removed = QFile::encodeName(font("Symbol.ttf"));
            bool found = false;
            for (const MetricsCache::Record &r : *records)
                found = found || r.file == removed.toStdString();
            QCOMPARE(found, change != QLatin1String("remove"));
            const Run third = run(m_conf, cacheHome);
            QVERIFY2(third.ended, third.errors.constData());
            QCOMPARE(third.reads, 0);
            QCOMPARE(third.rows, without.rows);
        }
        QFile::setPermissions(QFileInfo(file).absolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

int main(int argc, char **argv)
{
    Application app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], ChildFlag) == 0)
        return measureRows();
    TestMetricsCache t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_metricscache.moc"
