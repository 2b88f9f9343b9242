#include "platform/Application.h"
#include "text/CoverageIndex.h"
#include "text/FaceCatalogue.h"
#include "text/FontSystem.h"
#include "text/FontSystemTesting.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRawFont>
#include <QSet>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>

#include <atomic>
#include <climits>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

// The font layer against real fonts through fontconfig. The tests' own font
// set (DejaVu, Liberation) runs here; a second set of URW (OpenType and
// Type 1), a few Noto faces and a symbol-encoded font runs in a child
// process, since the installed fonts are read once per process.
namespace {

constexpr char FixtureVar[] = "QUORVEL_FONTSYSTEM_FIXTURE";

bool inFixture() { return qEnvironmentVariableIsSet(FixtureVar); }

FontSpec request(const QString &family, int size, bool bold = false, bool italic = false)
{
    FontSpec s;
    s.family = family;
    s.size = size;
    s.charset = 0;
    s.style.bold = bold;
    s.style.italic = italic;
    s.isSample = true;
    return s;
}

QImage render(const QFont &font, const QString &text)
{
    QFontMetrics fm(font);
    QImage img(fm.horizontalAdvance(text) + 8, fm.height() + 4, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPoint(4, 2 + fm.ascent()), text);
    p.end();
    return img;
}

// Total darkness of a rendering.
qint64 ink(const QImage &img)
{
    qint64 sum = 0;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            sum += 255 - qGray(line[x]);
    }
    return sum;
}

// What tells one face from another: its "head" table (checksum, dates) for
// an sfnt font, else its style name as FreeType reads it (Type 1).
QByteArray identityOf(const QString &file, int index)
{
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    FT_Face face = nullptr;
    if (FT_New_Face(lib, QFile::encodeName(file).constData(), index, &face) != 0)
        return QByteArray("unreadable");
    QByteArray id;
    FT_ULong len = 0;
    if (FT_Load_Sfnt_Table(face, FT_MAKE_TAG('h', 'e', 'a', 'd'), 0, nullptr, &len) == 0) {
        id.resize(qsizetype(len));
        FT_Load_Sfnt_Table(face, FT_MAKE_TAG('h', 'e', 'a', 'd'), 0, reinterpret_cast<FT_Byte *>(id.data()), &len);
    } else {
        id = QByteArray("style:") + face->style_name;
    }
    FT_Done_Face(face);
    return id;
}

QByteArray identityOf(const QRawFont &raw)
{
    const QByteArray head = raw.fontTable("head");
    return head.isEmpty() ? "style:" + raw.styleName().toUtf8() : head;
}

// Whether Qt draws the face the font layer resolved the request to.
bool drawsResolvedFace(const FontSpec &s, QString *why)
{
    FontSystem &fs = FontSystem::instance();
    const FontSystem::ResolvedFace face = fs.resolve(s);
    const QFont font = fs.qfont(s, 96);
    const QRawFont raw = QRawFont::fromFont(font);
    auto withoutFoundry = [](QString family) {
        const qsizetype at = family.indexOf(QLatin1String(" ["));
        return at < 0 ? family : family.left(at);
    };
    const bool same = identityOf(face.file, face.index) == identityOf(raw)
                   && withoutFoundry(raw.familyName()).compare(withoutFoundry(face.qtFamily), Qt::CaseInsensitive) == 0;
    if (!same && why)
        *why = QStringLiteral("%1 -> %2 (%3 / %4) but Qt draws %5 %6")
                   .arg(s.family, face.file, face.qtFamily, face.styleName, raw.familyName(), raw.styleName());
    return same;
}

// The English family names fc-list reports, which is what the list shows.
QStringList fcListFamilies()
{
    QProcess fc;
    fc.start(QStringLiteral("fc-list"), {QStringLiteral(":"), QStringLiteral("family"), QStringLiteral("familylang")});
    if (!fc.waitForFinished(30000))
        return {};
    QSet<QString> names;
    const QStringList lines = QString::fromUtf8(fc.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const int sep = line.indexOf(QLatin1String(":familylang="));
        const QStringList families = line.left(sep < 0 ? line.size() : sep).split(u',');
        const QStringList langs = sep < 0 ? QStringList() : line.mid(sep + 12).split(u',');
        for (int i = 0; i < families.size(); ++i) {
            const QString lang = i < langs.size() ? langs.at(i) : QString();
            if (lang.isEmpty() || lang == QLatin1String("en"))
                names.insert(families.at(i));
        }
    }
    return QStringList(names.begin(), names.end());
}

// How many of a file's pages are in the kernel's page cache, and of how
// many; -1 when the file cannot be read.
std::pair<int, int> residentPages(const QByteArray &file)
{
    const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {-1, 0};
    const off_t size = ::lseek(fd, 0, SEEK_END);
    const long page = ::sysconf(_SC_PAGESIZE);
    void *map = size > 0 ? ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
    ::close(fd);
    if (map == MAP_FAILED)
        return {-1, 0};
    std::vector<unsigned char> in(size_t((size + page - 1) / page));
    int resident = -1;
    if (::mincore(map, size_t(size), in.data()) == 0)
        resident = int(std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; }));
    ::munmap(map, size_t(size));
    return {resident, int(in.size())};
}

// Drops a file's pages from the page cache, as the kernel does with pages
// not read for a while.
void evict(const QByteArray &file)
{
    const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

} // namespace

class TestFontSystem : public QObject {
    Q_OBJECT
private slots:
    // First, while the font system has looked nothing up in bold italic:
    // the files of families looked up ahead are read into memory, so that a
    // row's first paint does not wait on the disk.
    void lookAheadReadsTheirFiles()
    {
        FaceCatalogue probe;
        QStringList families = probe.names();
        families.removeAll(QStringLiteral("Default"));
        QSet<QByteArray> evicted;
        for (const QString &family : families) {
            const QByteArray file = probe.face(probe.resolve(family, true, true).face).file;
            evict(file);
            if (residentPages(file).first == 0)
                evicted.insert(file);
        }
        if (evicted.isEmpty())
            QSKIP("this file system keeps the fonts' pages in memory");
        FontSystem::instance().lookAhead(families, FontStyle{true, true});
        FontSystemTestAccess::waitForLookAhead(FontSystem::instance());
        for (const QByteArray &file : std::as_const(evicted)) {
            const int wanted = std::min(residentPages(file).second, int((1 << 20) / ::sysconf(_SC_PAGESIZE)));
            QTRY_VERIFY2(residentPages(file).first >= wanted, file.constData());
        }
    }

    void familyList()
    {
        if (inFixture())
            QSKIP("the literal list is the tests' own font set");
        const QStringList expected = {
            "Default",
            "DejaVu Math TeX Gyre",
            "DejaVu Sans",
            "DejaVu Sans Condensed",
            "DejaVu Sans Light",
            "DejaVu Sans Mono",
            "DejaVu Serif",
            "DejaVu Serif Condensed",
            "Droid Sans Fallback",
            "Liberation Mono",
            "Liberation Sans",
            "Liberation Serif",
            "Noto Sans Devanagari",
        };
        QCOMPARE(FontSystem::instance().installedFamilies(), expected);
    }

    // Every English name fontconfig reports, once, plus "Default", sorted
    // ignoring case; no foundry suffixes.
    void familyListMatchesFcList()
    {
        const QStringList families = FontSystem::instance().installedFamilies();
        QStringList expected = fcListFamilies();
        QVERIFY(!expected.isEmpty());
        expected.append(QStringLiteral("Default"));
        QStringList got = families;
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);

        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        for (int i = 1; i < families.size(); ++i)
            QVERIFY2(collator.compare(families.at(i - 1), families.at(i)) <= 0,
                     qPrintable(families.at(i - 1) + " before " + families.at(i)));
        for (const QString &name : families)
            QVERIFY2(!name.endsWith(u']'), qPrintable(name));
    }

    // Our heights equal Qt's for every family, style and size, and Qt draws
    // the face that was resolved.
    void heightsMatchQt_data()
    {
        QTest::addColumn<QString>("family");
        for (const QString &family : FontSystem::instance().installedFamilies())
            QTest::newRow(qPrintable(family)) << family;
        // Names no face carries take the font system's substitute.
        QTest::newRow("unknown") << QStringLiteral("No Such Family");
        QTest::newRow("interface font") << QStringLiteral("MS Sans Serif");
    }
    void heightsMatchQt()
    {
        QFETCH(QString, family);
        FontSystem &fs = FontSystem::instance();
        struct Size { int size, pixelHeight, dpi; };
        const Size sizes[] = {
            {1, 0, 96}, {8, 0, 96}, {12, 0, 96}, {33, 0, 96}, {72, 0, 96}, {200, 0, 96},
            {8, 0, 600}, {12, 0, 600},
            {0, 1, 96}, {0, 2, 96}, {0, 63, 96}, {0, 64, 96}, {0, 1000, 96},
            {0, FontSystem::MaxPixelSize, 96},
        };
        for (int style = 0; style < 4; ++style) {
            FontSpec s = request(family, 12, style & 1, style & 2);
            QString why;
            QVERIFY2(drawsResolvedFace(s, &why), qPrintable(why));
            for (const Size &z : sizes) {
                s.size = z.size;
                s.pixelHeight = z.pixelHeight;
                const int ours = fs.lineHeight(s, z.dpi);
                const int qt = QFontMetrics(fs.qfont(s, z.dpi)).height();
                QVERIFY2(ours == qt, qPrintable(QStringLiteral("%1 bold=%2 italic=%3 %4pt/%5px at %6 dpi: %7, Qt %8")
                                                    .arg(family).arg(s.style.bold).arg(s.style.italic)
                                                    .arg(z.size).arg(z.pixelHeight).arg(z.dpi).arg(ours).arg(qt)));
            }
        }
        // Underline and strike-out change no height.
        FontSpec s = request(family, 20);
        const int plain = fs.lineHeight(s, 96);
        s.style.underline = s.style.strikeOut = true;
        QCOMPARE(fs.lineHeight(s, 96), plain);
        QCOMPARE(QFontMetrics(fs.qfont(s, 96)).height(), plain);
        QVERIFY(fs.qfont(s, 96).underline());
        QVERIFY(fs.qfont(s, 96).strikeOut());
    }

    // A legacy family name draws its own face, not the typographic family's
    // regular one.
    void legacyNamesDrawTheirFace_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("styleName");
        QTest::newRow("light") << "DejaVu Sans Light" << "DejaVuSans-ExtraLight.ttf" << "ExtraLight";
        QTest::newRow("condensed") << "DejaVu Sans Condensed" << "DejaVuSansCondensed.ttf" << "Condensed";
    }
    void legacyNamesDrawTheirFace()
    {
        if (inFixture())
            QSKIP("DejaVu is the tests' own font set");
        QFETCH(QString, family);
        QFETCH(QString, file);
        QFETCH(QString, styleName);
        FontSystem &fs = FontSystem::instance();
        const FontSpec s = request(family, 24);
        QCOMPARE(QFileInfo(fs.resolve(s).file).fileName(), file);
        const QFont font = fs.qfont(s, 96);
        QCOMPARE(QFontInfo(font).styleName(), styleName);
        QCOMPARE(QRawFont::fromFont(font).styleName(), styleName);
        const QImage book = render(fs.qfont(request(QStringLiteral("DejaVu Sans"), 24), 96), QStringLiteral("Handgloves"));
        QVERIFY(render(font, QStringLiteral("Handgloves")) != book);
    }

    // Bold draws a bold face or an emboldened one; italic a slanted one.
    void boldAndItalic_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("synthetic");
        QTest::newRow("own bold face") << "DejaVu Sans" << 12 << false;
        QTest::newRow("emboldened light") << "DejaVu Sans Light" << 12 << true;
        QTest::newRow("emboldened light, large") << "DejaVu Sans Light" << 72 << true;
        QTest::newRow("own bold, serif") << "Liberation Serif" << 33 << false;
    }
    void boldAndItalic()
    {
        if (inFixture())
            QSKIP("DejaVu is the tests' own font set");
        QFETCH(QString, family);
        QFETCH(int, size);
        QFETCH(bool, synthetic);
        FontSystem &fs = FontSystem::instance();
        const QString word = QStringLiteral("Handgloves");
        const QImage regular = render(fs.qfont(request(family, size), 96), word);
        const FontSpec bold = request(family, size, true);
        QCOMPARE(fs.resolve(bold).syntheticBold, synthetic);
        QVERIFY2(ink(render(fs.qfont(bold, 96), word)) > ink(regular) * 11 / 10,
                 "bold is not darker than regular");
        const FontSpec italic = request(family, size, false, true);
        QCOMPARE(fs.resolve(italic).syntheticItalic, synthetic);
        QVERIFY(render(fs.qfont(italic, 96), word) != regular);
    }

    // Sizes are pixels clamped to 1..MaxPixelSize; absurd sizes measure, a
    // line at least as tall as its pixel size, and draw.
    void absurdSizes_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("pixelHeight");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("pixels");
        QTest::newRow("zero") << 0 << 0 << 96 << 1;
        QTest::newRow("one point") << 1 << 0 << 96 << 1;
        QTest::newRow("half rounds up") << 3 << 0 << 96 << 4;
        QTest::newRow("negative") << -12 << 0 << 96 << 16;
        QTest::newRow("printer") << 8 << 0 << 600 << 67;
        QTest::newRow("int max") << INT_MAX << 0 << 96 << FontSystem::MaxPixelSize;
        QTest::newRow("int min") << INT_MIN << 0 << 96 << FontSystem::MaxPixelSize;
        QTest::newRow("int max at printer") << INT_MAX << 0 << 1200 << FontSystem::MaxPixelSize;
        QTest::newRow("pixel height wins") << 12 << 30 << 96 << 30;
        QTest::newRow("negative pixel height") << 12 << -30 << 96 << 30;
        QTest::newRow("huge pixel height") << 12 << INT_MAX << 96 << FontSystem::MaxPixelSize;
    }
    void absurdSizes()
    {
        QFETCH(int, size);
        QFETCH(int, pixelHeight);
        QFETCH(int, dpi);
        QFETCH(int, pixels);
        FontSystem &fs = FontSystem::instance();
        FontSpec s = request(fs.installedFamilies().value(1), size);
        s.pixelHeight = pixelHeight;
        QCOMPARE(FontSystem::pixelSize(s, dpi), pixels);
        const QFont font = fs.qfont(s, dpi);
        QCOMPARE(font.pixelSize(), pixels);
        QCOMPARE(fs.lineHeight(s, dpi), QFontMetrics(font).height());
        QVERIFY2(fs.lineHeight(s, dpi) >= pixels, qPrintable(QString::number(fs.lineHeight(s, dpi))));
        QImage img(64, 64, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setFont(font);
        p.drawText(QPoint(0, QFontMetrics(font).ascent()), QStringLiteral("Aq"));
        p.end();
    }

    // "Default" in any case is the general UI family, here DejaVu Sans (the
    // set's sans-serif).
    void defaultFamily()
    {
        FontSystem &fs = FontSystem::instance();
        const FontSystem::ResolvedFace def = fs.resolve(request(QStringLiteral("Default"), 12));
        QVERIFY(!def.file.isEmpty());
        QCOMPARE(fs.resolve(request(QStringLiteral("DEFAULT"), 12)).file, def.file);
        QCOMPARE(fs.resolve(request(QStringLiteral("default"), 12)).file, def.file);
        QCOMPARE(fs.resolve(request(fs.defaultFamily(), 12)).file, def.file);
        if (!inFixture())
            QCOMPARE(QFileInfo(def.file).fileName(), QStringLiteral("DejaVuSans.ttf"));
    }

    // Looked up ahead on other threads, in parts, every family of the set in
    // each style resolves and draws with the settings it has without, and
    // this thread runs no match of its own for them. Names no face carries
    // and "Default" are left to this thread.
    void lookAheadAsWithout()
    {
        FaceCatalogue plain, ahead;
        QStringList families = plain.names();
        families.removeAll(QStringLiteral("Default"));
        QVERIFY(!families.isEmpty());
        for (int style = 0; style < 4; ++style) {
            const bool bold = style & 2, italic = style & 1;
            std::vector<std::shared_ptr<FaceCatalogue::Lookup>> lookups;
            for (qsizetype i = 0; i < families.size(); i += 5)
                lookups.push_back(ahead.lookAhead(families.mid(i, 5), bold, italic));
            QVERIFY(!ahead.lookAhead({QStringLiteral("Default"), QStringLiteral("No Such Family")}, bold, italic));
            std::vector<std::thread> threads;
            for (const auto &lookup : lookups) {
                QVERIFY(lookup);
                threads.emplace_back([lookup] { lookup->run(); });
            }
            for (std::thread &t : threads)
                t.join();
            // Taken in: nothing is left to look up.
            QVERIFY(!ahead.lookAhead(families, bold, italic));
            const int matches = ahead.matchesHere();
            for (const QString &family : families) {
                const FaceCatalogue::Resolution want = plain.resolve(family, bold, italic);
                const FaceCatalogue::Resolution got = ahead.resolve(family, bold, italic);
                QVERIFY2(got == want, qPrintable(family));
                QVERIFY2(ahead.rendering(family, bold, italic) == plain.rendering(family, bold, italic),
                         qPrintable(family));
            }
            QCOMPARE(ahead.matchesHere(), matches);
        }
    }

    // A font-side rule that rewrites every match's face index makes
    // fontconfig's match over a family of several faces none of them. Looked
    // up ahead, such a family resolves to no face, as it does here, and names
    // no file to read ahead.
    void lookAheadOfAMatchOutsideTheFamily()
    {
        if (qEnvironmentVariableIsEmpty("FONTCONFIG_FILE"))
            QSKIP("the font set's configuration is not known");
        FcConfig *was = FcConfigReference(nullptr);
        FcConfig *config = FcConfigCreate();
        const QByteArray xml = "<?xml version=\"1.0\"?><fontconfig><include ignore_missing=\"no\">"
                               + qgetenv("FONTCONFIG_FILE")
                               + "</include><match target=\"font\"><edit name=\"index\" mode=\"assign\">"
                                 "<int>77</int></edit></match></fontconfig>";
        QVERIFY(FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8 *>(xml.constData()), FcTrue));
        QVERIFY(FcConfigBuildFonts(config));
        QVERIFY(FcConfigSetCurrent(config));
        const auto restore = qScopeGuard([&] {
            FcConfigSetCurrent(was);
            FcConfigDestroy(was);
            FcConfigDestroy(config);
        });
        FaceCatalogue plain, ahead;
        QStringList families = plain.names();
        families.removeAll(QStringLiteral("Default"));
        const std::shared_ptr<FaceCatalogue::Lookup> lookup = ahead.lookAhead(families, false, false);
        QVERIFY(lookup);
        lookup->run();
        int none = 0;
        QSet<QString> files;
        for (const QString &family : families) {
            const FaceCatalogue::Resolution got = ahead.resolve(family, false, false);
            QVERIFY2(got == plain.resolve(family, false, false), qPrintable(family));
            if (got.face < 0)
                ++none;
            else
                files.insert(QString::fromUtf8(ahead.face(got.face).file));
        }
        QVERIFY2(none > 0, "no family's match fell outside its faces");
        for (const char *file : lookup->files())
            QVERIFY2(files.contains(QString::fromUtf8(file)), file);
    }

    // A read of the installed fonts that outlasts its bound: the catalogue
    // starts empty, resolving nothing, and says so; when the read ends it
    // is told (on the read's thread) and takes in what a read in time gives.
    void readPastTheBound()
    {
        QSemaphore release;
        FontSystemTestAccess::setReadStarts([&release] { release.acquire(); });
        const auto unhook = qScopeGuard([&] {
            release.release(10);
            FontSystemTestAccess::setReadStarts({});
        });
        FaceCatalogue late(50);
        QVERIFY(!late.isRead());
        QVERIFY(late.names().isEmpty());
        QCOMPARE(late.faceCount(), 0);
        QCOMPARE(late.resolve(QStringLiteral("DejaVu Sans"), false, false).face, -1);
        QVERIFY(!late.takeInRead());
        std::atomic<bool> told = false;
        late.whenRead([&told] { told = true; });
        release.release();
        QTRY_VERIFY(told);
        QVERIFY(late.takeInRead());
        QVERIFY(late.isRead());
        FontSystemTestAccess::setReadStarts({});
        FaceCatalogue inTime;
        QCOMPARE(late.names(), inTime.names());
        QCOMPARE(late.resolve(QStringLiteral("DejaVu Sans"), false, false),
                 inTime.resolve(QStringLiteral("DejaVu Sans"), false, false));
        QVERIFY(late.resolve(QStringLiteral("DejaVu Sans"), false, false).face >= 0);
    }

    // A name no face carries falls back to a real face without trouble.
    void unknownFamilyFallsBack_data()
    {
        QTest::addColumn<QString>("family");
        QTest::newRow("unknown") << "No Such Family";
        QTest::newRow("empty") << "";
        QTest::newRow("long") << QString(5000, u'x');
        QTest::newRow("odd characters") << "Sans [foundry], \"quoted\"\t\n";
    }
    void unknownFamilyFallsBack()
    {
        QFETCH(QString, family);
        FontSystem &fs = FontSystem::instance();
        for (bool bold : {false, true}) {
            const FontSpec s = request(family, 12, bold);
            QVERIFY(!fs.resolve(s).file.isEmpty());
            QString why;
            QVERIFY2(drawsResolvedFace(s, &why), qPrintable(why));
            QCOMPARE(fs.lineHeight(s, 96), QFontMetrics(fs.qfont(s, 96)).height());
            QVERIFY(!fs.isSymbolFont(s));
            QVERIFY(ink(render(fs.qfont(s, 96), QStringLiteral("Aq"))) > 0);
        }
    }

    void symbolFont()
    {
        FontSystem &fs = FontSystem::instance();
        QVERIFY(!fs.isSymbolFont(request(QStringLiteral("DejaVu Sans"), 12)));
        if (qEnvironmentVariable(FixtureVar) != QLatin1String("opentype"))
            return;
        const FontSpec symbol = request(QStringLiteral("Quorvel Symbol Test"), 12);
        QVERIFY(fs.installedFamilies().contains(symbol.family));
        QVERIFY(fs.isSymbolFont(symbol));
        QVERIFY(!fs.isSymbolFont(request(QStringLiteral("Nimbus Sans"), 12)));
    }

    // The coverage index finds a family as fontconfig compares names (ASCII
    // case and spaces aside) and answers with the character set of its
    // regular face: upright, regular weight, normal width, among DejaVu
    // Sans's bold, oblique, extra-light and condensed faces.
    void coverageOfTheRegularFace_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("regularFile");
        QTest::newRow("as listed") << "DejaVu Sans" << "DejaVuSans.ttf";
        QTest::newRow("lower case, no spaces") << "dejavusans" << "DejaVuSans.ttf";
        QTest::newRow("upper case, more spaces") << " DEJAVU  SANS " << "DejaVuSans.ttf";
        QTest::newRow("a longer name") << "DejaVu Sans Mono" << "DejaVuSansMono.ttf";
        QTest::newRow("a second name of faces") << "dejavu sans condensed" << "DejaVuSansCondensed.ttf";
    }
    void coverageOfTheRegularFace()
    {
        if (inFixture())
            QSKIP("the tests' own font set only");
        QFETCH(QString, asked);
        QFETCH(QString, regularFile);
        FcConfig *config = FcInitLoadConfigAndFonts();
        QVERIFY(config);
        const auto release = qScopeGuard([config] { FcConfigDestroy(config); });
        CoverageIndex index(config);
        const std::vector<const FcCharSet *> sets = index.charsets({asked});
        QCOMPARE(sets.size(), std::size_t(1));
        QVERIFY(sets.front());
        FcCharSet *expected = nullptr;
        const FcFontSet *faces = FcConfigGetFonts(config, FcSetSystem);
        for (int i = 0; faces && i < faces->nfont; ++i) {
            FcChar8 *file = nullptr;
            if (FcPatternGetString(faces->fonts[i], FC_FILE, 0, &file) == FcResultMatch
                && QString::fromUtf8(reinterpret_cast<const char *>(file)).endsWith(u'/' + regularFile))
                FcPatternGetCharSet(faces->fonts[i], FC_CHARSET, 0, &expected);
        }
        QVERIFY2(expected, qPrintable(regularFile));
        QVERIFY(FcCharSetEqual(expected, sets.front()));
    }

    // A family asked for under another spelling fontconfig takes for it (ASCII
    // case and blanks aside) is that family, and the list does not gain it.
    void familyUnderAnotherSpelling_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("family");
        QTest::newRow("lower case, no spaces") << "dejavusans" << "DejaVu Sans";
        QTest::newRow("upper case, more spaces") << " DEJAVU  SANS " << "DejaVu Sans";
        QTest::newRow("a longer name") << "dejavu sans mono" << "DejaVu Sans Mono";
    }
    void familyUnderAnotherSpelling()
    {
        if (inFixture())
            QSKIP("the tests' own font set only");
        QFETCH(QString, asked);
        QFETCH(QString, family);
        FontSystem &fs = FontSystem::instance();
        const QStringList families = fs.installedFamilies();
        QVERIFY(families.contains(family));
        QCOMPARE(fs.installedFiles(asked), fs.installedFiles(family));
        QVERIFY(!fs.installedFiles(family).isEmpty());
        for (const bool bold : {false, true}) {
            const FontSystem::ResolvedFace a = fs.resolve(request(asked, 12, bold));
            const FontSystem::ResolvedFace b = fs.resolve(request(family, 12, bold));
            QCOMPARE(a.file, b.file);
            QCOMPARE(a.index, b.index);
        }
        QCOMPARE(fs.installedFamilies(), families);
    }

    // A family Qt knows from two foundries is asked for with the foundry of
    // the face (the drawn face itself is checked in heightsMatchQt).
    void foundrySuffix()
    {
        if (qEnvironmentVariable(FixtureVar) != QLatin1String("opentype"))
            QSKIP("needs URW's OpenType and Type 1 copies side by side");
        FontSystem &fs = FontSystem::instance();
        const FontSystem::ResolvedFace face = fs.resolve(request(QStringLiteral("Nimbus Sans"), 12));
        QVERIFY2(face.file.endsWith(QLatin1String(".otf")), qPrintable(face.file));
        QCOMPARE(face.qtFamily, QStringLiteral("Nimbus Sans [UKWN]"));
        QVERIFY(!fs.installedFamilies().contains(face.qtFamily));
    }

    // The other font sets, each in a child process of this test: URW's
    // OpenType (CFF) fonts beside their Type 1 copies (so that Qt knows those
    // families from two foundries), with a few Noto faces and a symbol font;
    // and URW's Type 1 fonts alone, since fontconfig prefers the OpenType
    // copies where both are installed.
    void fixtureFontSets_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("dirs");
        QTest::addColumn<QStringList>("notoFiles");
        QTest::newRow("opentype") << "opentype"
                                  << QStringList{"/usr/share/fonts/opentype/urw-base35", "/usr/share/fonts/X11/Type1"}
                                  << QStringList{"NotoSans-Regular.ttf", "NotoSans-Bold.ttf", "NotoSans-Italic.ttf",
                                                 "NotoSerif-Regular.ttf", "NotoSansArabic-Regular.ttf",
                                                 "NotoSansDevanagari-Regular.ttf", "NotoSansThaana-Regular.ttf",
                                                 "NotoSansGrantha-Regular.ttf", "NotoSansMath-Regular.ttf",
                                                 "NotoSansSymbols-Regular.ttf", "NotoMusic-Regular.ttf"};
        QTest::newRow("type 1") << "type1" << QStringList{"/usr/share/fonts/X11/Type1"} << QStringList{};
    }
    void fixtureFontSets()
    {
        if (inFixture())
            QSKIP("already in a fixture");
        QFETCH(QString, fixture);
        QFETCH(QStringList, dirs);
        QFETCH(QStringList, notoFiles);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString fonts = dir.filePath(QStringLiteral("fonts"));
        QVERIFY(QDir().mkpath(fonts));
        for (const QString &name : notoFiles) {
            const QString file = QStringLiteral("/usr/share/fonts/truetype/noto/") + name;
            QVERIFY2(QFile::link(file, fonts + u'/' + name), qPrintable(file));
        }
        if (fixture == QLatin1String("opentype")) {
            const QString symbol = qEnvironmentVariable("QUORVEL_SOURCE_DIR")
                                 + QStringLiteral("/tests/text/fixtures/SymbolTest.ttf");
            QVERIFY2(QFile::copy(symbol, fonts + QStringLiteral("/SymbolTest.ttf")), qPrintable(symbol));
        }
        dirs.prepend(fonts);
        QString dirElements;
        for (const QString &d : dirs)
            dirElements += QStringLiteral("  <dir>%1</dir>\n").arg(d);
        const QString conf = dir.filePath(QStringLiteral("fonts.conf"));
        QFile f(conf);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral(
                    "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                    "<fontconfig>\n%1  <cachedir>%2</cachedir>\n"
                    "  <alias><family>sans-serif</family><prefer><family>Nimbus Sans</family></prefer></alias>\n"
                    "</fontconfig>\n")
                    .arg(dirElements, dir.filePath(QStringLiteral("cache")))
                    .toUtf8());
        f.close();

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FONTCONFIG_FILE"), conf);
        env.insert(QString::fromLatin1(FixtureVar), fixture);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"familyListMatchesFcList", "heightsMatchQt", "defaultFamily", "lookAheadAsWithout", "unknownFamilyFallsBack",
                     "symbolFont", "foundrySuffix"});
        QVERIFY(child.waitForFinished(240000));
        const QByteArray out = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, out.constData());
        QVERIFY2(out.contains("heightsMatchQt(Nimbus Sans)"), out.constData());
    }
};

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestFontSystem t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_fontsystem.moc"
