// The font information readers against real fonts: every field compared
// with what fontTools (or the font's own source) says, for each kind of
// font file; damaged name, OS/2 and fvar tables; the cmap formats; and the
// fontconfig side (faces of a family, languages).
#include "text/ByteView.h"
#include "text/CmapCoverage.h"
#include "text/FamilyFaces.h"
#include "text/FontFileInfo.h"
#include "text/FreeTypeFontInfo.h"
#include "text/NameTable.h"
#include "text/ScriptCoverage.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>
#include <vector>

namespace {

// The readers are tested on installed system fonts, so these paths must exist on the machine that
// runs the tests.
const QString Dejavu = QStringLiteral("/usr/share/fonts/truetype/dejavu/");

// The environment has to set this: the fixture scripts are looked up below it, and when it is
// unset their path starts at the root directory.
QString sourceDir() { return qEnvironmentVariable("QUORVEL_SOURCE_DIR"); }

// Runs a fixture script and returns what it printed. A failed start, a timeout, a crash or a
// non-zero exit gives a warning with the script's error output and an empty array. A script that
// succeeds without printing also gives an empty array, so callers need a second check to tell the
// two apart.
QByteArray run(const QString &script, const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{sourceDir() + "/tests/fixtures/" + script} + args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s: %s", qPrintable(script), p.readAllStandardError().constData());
        return {};
    }
    return p.readAllStandardOutput();
}

// Reads one face from a file held whole in memory. A file that can't be opened gives a default
// FontFileInfo, which looks like a font nothing could be read from; tests on installed fonts
// therefore check that the file exists first. The bytes are gone on return, so the result must not
// refer to them.
FontFileInfo readFile(const QString &path, int index)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    return readFontInfo(std::as_bytes(std::span(bytes.constData(), std::size_t(bytes.size()))), index);
}

// Maps a name table ID to the field that holds it, so that tests can loop over IDs and compare
// them with facts keyed by number. An ID outside 0 to 14 gives empty text.
QString nameOf(const FontFileInfo &info, int id)
{
    const FontFileInfo::Names &n = info.names;
    switch (id) {
    case 0: return n.copyright;
    case 1: return n.family;
    case 2: return n.subfamily;
    case 3: return n.uniqueId;
    case 4: return n.fullName;
    case 5: return n.version;
    case 6: return n.postScriptName;
    case 7: return n.trademark;
    case 8: return n.manufacturer;
    case 9: return n.designer;
    case 10: return n.description;
    case 11: return n.vendorUrl;
    case 12: return n.designerUrl;
    case 13: return n.licence;
    case 14: return n.licenceUrl;
    default: return {};
    }
}

// Made on first use and kept until the program ends, because the data slots and the tests share
// the files that initTestCase puts here.
QTemporaryDir &kindsDir()
{
    static QTemporaryDir dir;
    return dir;
}

QTemporaryDir &brokenDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The damaged font whose name table still names it `family`.
QString brokenFont(const QString &family)
{
    const QDir dir(brokenDir().filePath(QStringLiteral("fonts")));
    // Searches by the family that the reader itself reports, opening files until one matches. With
    // no match the empty path comes back, and readFile turns that into a result with nothing in
    // it.
    for (const QString &file : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files))
        if (readFile(dir.filePath(file), 0).names.family == family)
            return dir.filePath(file);
    return {};
}

// A cmap table of one subtable (platform 3, encoding 10) holding `sub`.
QByteArray cmapWith(const QByteArray &sub, std::uint16_t platform = 3, std::uint16_t encoding = 10)
{
    QByteArray t;
    // Appends big-endian, as font tables are stored, whatever the byte order of the machine.
    const auto u16 = [&t](unsigned v) { t.append(char(v >> 8)).append(char(v)); };
    u16(0);
    u16(1);
    u16(platform);
    u16(encoding);
    // The subtable offset is 32 bits wide, written as high half 0 and low half 12: 4 bytes of
    // header and 8 of the single record come before `sub`.
    u16(0);
    u16(12);
    return t + sub;
}

// Packs each value into the given number of bytes, high byte first: {0x400, 2} gives 04 00. A
// value too wide for its size loses its high bytes, and a size above 4 would shift further than
// the 32-bit value allows.
QByteArray be(std::initializer_list<std::pair<std::uint32_t, int>> fields)
{
    QByteArray out;
    for (const auto &[value, size] : fields)
        for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
            out.append(char((value >> shift) & 0xFF));
    return out;
}

// Only looks at the array's bytes, so the array must outlive the view and stay unchanged while it
// is in use.
ByteView view(const QByteArray &b)
{
    return ByteView(std::as_bytes(std::span(b.constData(), std::size_t(b.size()))));
}

} // namespace

// Lets the range lists be stored in a test table column and fetched again by type.
Q_DECLARE_METATYPE(std::vector<CodeRange>)

class TestFontFileInfo : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before the other slots and their _data functions, so both font directories
    // are filled by the time a row names a file in them.
    void initTestCase()
    {
        QVERIFY(kindsDir().isValid() && brokenDir().isValid());
        // Empty output is no failure here, since the script's product is files: what decides is
        // whether the named font exists afterwards.
        QVERIFY(run(QStringLiteral("make-font-kinds.py"), {kindsDir().path()}).size() >= 0
                && QFile::exists(kindsDir().filePath(QStringLiteral("variable.ttf"))));
        QVERIFY(run(QStringLiteral("make-broken-fonts.py"), {brokenDir().path()}).size() >= 0
                && QFile::exists(brokenDir().filePath(QStringLiteral("fonts/broken-name-records.ttf"))));
    }

    // Every field of an sfnt face as fontTools reads it.
    void matchesFontTools_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("format");
        const QString kinds = kindsDir().path() + "/";
        QTest::newRow("TrueType") << Dejavu + "DejaVuSans.ttf" << 0 << "TrueType";
        QTest::newRow("TrueType, Arabic layout")
            << "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf" << 0 << "TrueType";
        QTest::newRow("OpenType CFF") << "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf" << 0
                                      << "OpenType (CFF)";
        QTest::newRow("colour bitmaps") << "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf" << 0
                                        << "Bitmap, colour (CBDT)";
        QTest::newRow("collection, second face") << kinds + "collection.ttc" << 1
                                                 << "TrueType collection of 2 faces";
        QTest::newRow("variable") << kinds + "variable.ttf" << 0 << "TrueType";
        QTest::newRow("WOFF") << kinds + "bold.woff" << 0 << "WOFF, TrueType";
        QTest::newRow("WOFF2") << kinds + "bold.woff2" << 0 << "WOFF2, TrueType";
    }
    void matchesFontTools()
    {
        QFETCH(QString, file);
        QFETCH(int, index);
        QFETCH(QString, format);
        QVERIFY2(QFile::exists(file), qPrintable(file));
        // A failed script returns no bytes, which parse to an empty object; the check below then
        // stops the test before blanks are compared with blanks.
        const QJsonObject facts = QJsonDocument::fromJson(run(QStringLiteral("font-facts.py"),
                                                              {file, QString::number(index)})).object();
        QVERIFY(!facts.isEmpty());
        const FontFileInfo info = readFile(file, index);
        QCOMPARE(info.formatText(), format);

        const QJsonObject names = facts["names"].toObject();
        // With ID 16 among the facts, ID 1 is compared with that entry, and ID 2 likewise with 17.
        // A name missing from the facts reads as empty text, so the reader must leave that field
        // empty too.
        for (int id = 0; id <= 14; ++id) {
            // fontTools' and our own ID 1 and 2 differ where 16 and 17 exist.
            const QString expected = names.value(QString::number(id == 1 && names.contains("16") ? 16
                                                                 : id == 2 && names.contains("17") ? 17 : id))
                                         .toString();
            QVERIFY2(nameOf(info, id).trimmed() == expected,
                     qPrintable(QStringLiteral("name %1: %2 / %3").arg(id).arg(nameOf(info, id), expected)));
        }
        // A missing fact turns into 0, so the fallback is -1: a count the reader did not find
        // can't pass as equal.
        QCOMPARE(info.glyphCount.value_or(-1), facts["glyphs"].toInt());
        QCOMPARE(info.unitsPerEm.value_or(-1), facts["upem"].toInt());
        QCOMPARE(info.vendorId, facts["vendor"].toString());
        // 0xFFFF marks an absent fsType on both sides. Zero would not do, because it is a real
        // value that means installable.
        QCOMPARE(int(info.fsType.value_or(0xFFFF)), facts.contains("fsType") ? facts["fsType"].toInt() : 0xFFFF);
        // Stops the slot before the optional is dereferenced below.
        QVERIFY(info.cmap);
        QCOMPARE(qint64(info.cmap->count()), qint64(facts["codepoints"].toInt()));

        const QJsonArray axes = facts["axes"].toArray();
        // Sizes are compared first, so the index below is valid in both lists. The order of the
        // axes counts too, as they are compared place by place.
        QCOMPARE(qsizetype(info.axes.size()), axes.size());
        for (qsizetype i = 0; i < axes.size(); ++i) {
            const QJsonArray a = axes[i].toArray();
            const VariationAxis &mine = info.axes[std::size_t(i)];
            QCOMPARE(tagText(mine.tag), a[0].toString());
            QCOMPARE(mine.minimum, a[1].toDouble());
            QCOMPARE(mine.defaultValue, a[2].toDouble());
            QCOMPARE(mine.maximum, a[3].toDouble());
            QCOMPARE(mine.name, a[4].toString());
        }
        const QJsonArray instances = facts["instances"].toArray();
        QCOMPARE(qsizetype(info.instances.size()), instances.size());
        for (qsizetype i = 0; i < instances.size(); ++i) {
            const NamedInstance &mine = info.instances[std::size_t(i)];
            QCOMPARE(mine.name, instances[i].toArray()[0].toString());
            // An instance in the facts is a pair, with the name at 0 and the list of coordinates
            // at 1.
            const QJsonArray coords = instances[i].toArray()[1].toArray();
            QCOMPARE(qsizetype(mine.coordinates.size()), coords.size());
            for (qsizetype k = 0; k < coords.size(); ++k)
                QCOMPARE(mine.coordinates[std::size_t(k)], coords[k].toDouble());
        }

        const QJsonObject layout = facts["layout"].toObject();
        // The loop below walks only the scripts the reader found, so a script it missed shows up
        // here and nowhere else.
        QCOMPARE(qsizetype(info.layout.size()), layout.size());
        for (const ScriptFeatures &s : info.layout) {
            QStringList mine;
            for (std::uint32_t f : s.features)
                mine << tagText(f);
            QStringList theirs;
            // A script tag the facts do not have gives an empty list, so features reported under
            // it make the comparison fail.
            for (const QJsonValue &v : layout[tagText(s.script)].toArray())
                theirs << v.toString();
            QCOMPARE(mine, theirs);
        }
    }

    void namedInstanceHasItsPostScriptName()
    {
        const FontFileInfo info = readFile(kindsDir().filePath(QStringLiteral("variable.ttf")), 0);
        // The exact count also guards the two index accesses below.
        QCOMPARE(info.instances.size(), std::size_t(3));
        QCOMPARE(info.instances[1].postScriptName, QStringLiteral("QuorvelTestVariable-Bold"));
        // An instance without a PostScript name of its own stays empty; it is not filled in from
        // the family or the style.
        QVERIFY(info.instances[0].postScriptName.isEmpty());
    }

    // Type 1 through FreeType's font info against the font's own dictionary.
    void type1()
    {
        const QString file = QStringLiteral("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1");
        const QJsonObject facts = QJsonDocument::fromJson(run(QStringLiteral("font-facts.py"), {file, "0"})).object();
        QVERIFY(!facts.isEmpty());
        const FontFileInfo info = readFile(file, 0);
        QCOMPARE(info.formatText(), QStringLiteral("Type 1"));
        const QJsonObject names = facts["names"].toObject();
        for (int id : {0, 1, 4, 5, 6})
            QCOMPARE(nameOf(info, id), names[QString::number(id)].toString());
        QCOMPARE(info.glyphCount.value_or(-1), facts["glyphs"].toInt());
        // Written out here because 1000 units is the customary em of Type 1 fonts.
        QCOMPARE(info.unitsPerEm.value_or(-1), 1000);
        QVERIFY(info.cmap && info.cmap->contains(U'A') && info.cmap->contains(U'\u00e9'));
    }

    // Bitmap fonts by FreeType, against the BDF source they were made from.
    void bitmap_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("format");
        QTest::newRow("BDF") << "bitmap.bdf" << "Bitmap (BDF)";
        QTest::newRow("PCF") << "bitmap.pcf" << "Bitmap (PCF)";
    }
    void bitmap()
    {
        QFETCH(QString, file);
        QFETCH(QString, format);
        const QString path = kindsDir().filePath(file);
        // A row whose font was not made is skipped instead of failing.
        if (!QFile::exists(path))
            QSKIP("bdftopcf is not installed");
        const FontFileInfo info = readFile(path, 0);
        QCOMPARE(info.formatText(), format);
        QCOMPARE(info.names.family, QStringLiteral("Quorvel Bitmap"));
        QCOMPARE(info.names.copyright, QStringLiteral("Copyright 2026 Quorvel tests"));
        QCOMPARE(info.names.manufacturer, QStringLiteral("QRVL"));
        QVERIFY(info.cmap);
        // Ranges include both ends. The neighbours 0x41 and 0x42 join into one range, while the
        // single code 0x416 becomes a range that starts and ends on itself.
        QCOMPARE(info.cmap->ranges, (std::vector<CodeRange>{{0x41, 0x42}, {0x416, 0x416}}));
        // These bitmap fonts have no em square to scale from, so the value must be unset, not 0.
        QVERIFY(!info.unitsPerEm);
    }

    // Mac Roman's upper half as Python's codec has it.
    void macRoman()
    {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                {"-c", "import sys; sys.stdout.buffer.write(bytes(range(128, 256)).decode('mac_roman').encode('utf-16-be'))"});
        QVERIFY(p.waitForFinished());
        const QByteArray utf16 = p.readAllStandardOutput();
        // 128 characters of one UTF-16 unit each make 256 bytes. If Python failed, the size
        // differs and the test ends before the loop reads past the end.
        QCOMPARE(utf16.size(), 256);
        QByteArray high;
        // The counter is an int because a byte would wrap from 0xFF to 0 and the loop would not
        // end.
        for (int b = 0x80; b <= 0xFF; ++b)
            high.append(char(b));
        QString expected;
        // Joins each pair with the high byte first. The casts to an unsigned byte matter where
        // char is signed: 00 C4 must become U+00C4, not a value filled with sign bits.
        for (int i = 0; i < 128; ++i)
            expected += QChar(char16_t((std::uint8_t(utf16[2 * i]) << 8) | std::uint8_t(utf16[2 * i + 1])));
        // Platform 1 with encoding 0 is Mac Roman. All 128 bytes are decoded in one call, so a
        // single wrong character fails the comparison.
        QCOMPARE(NameTable::decode(1, 0, view(high)), std::optional<QString>(expected));
    }

    void brokenRecordsAreSkipped_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("platform");
        QTest::addColumn<int>("encoding");
        // The lengths are passed because the data holds NUL bytes, at which a plain C string would
        // end.
        QTest::newRow("odd UTF-16 length") << QByteArray("\0A\0", 3) << 3 << 1;
        QTest::newRow("unpaired high surrogate") << QByteArray("\xD8\x00\0A", 4) << 3 << 1;
        QTest::newRow("lone low surrogate") << QByteArray("\0A\xDC\x00", 4) << 0 << 3;
        QTest::newRow("high surrogate at the end") << QByteArray("\0A\xD8\x00", 4) << 3 << 10;
        QTest::newRow("control character") << QByteArray("\0A\0\x01", 4) << 3 << 1;
        QTest::newRow("only NULs") << QByteArray("\0\0", 2) << 3 << 1;
        QTest::newRow("Shift-JIS, not decoded") << QByteArray("\x82\xa0", 2) << 3 << 2;
        QTest::newRow("Mac Japanese, not decoded") << QByteArray("\x82\xa0", 2) << 1 << 1;
    }
    void brokenRecordsAreSkipped()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, platform);
        QFETCH(int, encoding);
        // One bad unit refuses the whole record: the A that stands before the control character is
        // not kept. The answer is nullopt and not empty text, which lets a lookup tell a refused
        // record from an empty one.
        QCOMPARE(NameTable::decode(std::uint16_t(platform), std::uint16_t(encoding), view(bytes)), std::nullopt);
    }

    // A broken best record gives way to the next that decodes; none: left out.
    void damagedNameTable()
    {
        const FontFileInfo info = readFile(brokenDir().filePath(QStringLiteral("fonts/broken-name-records.ttf")), 0);
        QCOMPARE(info.names.family, QStringLiteral("Broken Name Records"));
        // The not-equal sign and the fi ligature do not exist in Windows-1252, so reading single
        // bytes as that page could not give this text.
        QCOMPARE(info.names.designer, QStringLiteral("D\u00e9sign\u00e9 \u00a9 \u2122 \u2260 \ufb01"));
        QCOMPARE(info.names.description, QStringLiteral("Unicode description"));
        QVERIFY2(info.names.licence.isEmpty(), qPrintable(info.names.licence));
        QVERIFY(!info.names.copyright.isEmpty());
        // An empty optional compares less than any number, so this fails for a missing count as
        // well as for 0.
        QVERIFY(info.glyphCount > 0);
    }

    // OS/2 out of the file or cut short: no embedding and vendor, the rest read.
    void damagedOs2_data()
    {
        QTest::addColumn<QString>("family");
        QTest::newRow("OS/2 past the end") << "Broken OS2 Far";
        QTest::newRow("OS/2 cut short") << "Broken OS2 Short";
    }
    void damagedOs2()
    {
        QFETCH(QString, family);
        const QString file = brokenFont(family);
        QVERIFY2(!file.isEmpty(), qPrintable(family));
        const FontFileInfo info = readFile(file, 0);
        // It must be unset and not 0, because 0 means installable and would claim a permission
        // that the damaged table does not give.
        QVERIFY(!info.fsType);
        QVERIFY(info.vendorId.isEmpty());
        // The expected count is read from another font of the same generated set, so no number has
        // to be kept in step with the script.
        QCOMPARE(info.glyphCount, readFile(brokenFont("Broken Changing"), 0).glyphCount);
        QVERIFY(info.cmap && info.cmap->count() > 100);
    }

    void damagedFvar_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("axes");
        QTest::addColumn<QStringList>("instances");
        QTest::newRow("healthy") << "healthy" << 1 << QStringList{"Regular", "Bold"};
        // An unusable axis takes the instances with it, because their coordinates have a meaning
        // only against the axes.
        QTest::newRow("axis records too short") << "axis-size" << 0 << QStringList{};
        // Here the axis is intact, so it and both instance names are still expected.
        QTest::newRow("instances past the end") << "instances-past-end" << 1 << QStringList{"Regular", "Bold"};
        QTest::newRow("default outside the range") << "default-outside" << 0 << QStringList{};
    }
    void damagedFvar()
    {
        QFETCH(QString, kind);
        QFETCH(int, axes);
        QFETCH(QStringList, instances);
        const FontFileInfo info = readFile(brokenDir().filePath("fonts/broken-fvar-" + kind + ".ttf"), 0);
        // The damage is confined to fvar: the names must still be read in each row.
        QVERIFY(info.names.family.startsWith(QStringLiteral("Broken Fvar")));
        QCOMPARE(int(info.axes.size()), axes);
        // Rows that expect no axis have no element 0 to look at.
        if (axes)
            QCOMPARE(info.axes[0].name, QStringLiteral("Weight"));
        QStringList names;
        for (const NamedInstance &i : info.instances)
            names << i.name;
        QCOMPARE(names, instances);
    }

    // Damage no table directory survives: nothing read, nothing invented.
    void truncatedAndEmptyFiles()
    {
        const FontFileInfo empty = readFile(brokenDir().filePath("fonts/broken-empty.ttf"), 0);
        QCOMPARE(empty.formatText(), QStringLiteral("Unknown"));
        QVERIFY(empty.names.family.isEmpty() && !empty.glyphCount && !empty.cmap);
        // Enough is left of this file to tell its format. The family may be lost or complete, but
        // a piece of it does not pass.
        const FontFileInfo cut = readFile(brokenDir().filePath("fonts/broken-truncated.ttf"), 0);
        QCOMPARE(cut.formatText(), QStringLiteral("TrueType"));
        QVERIFY(cut.names.family.isEmpty() || cut.names.family == QStringLiteral("Broken Truncated"));
        // This file holds a single face, so index 1 lies beyond it. The reader must return nothing
        // and not fall back to face 0.
        const FontFileInfo beyond = readFile(Dejavu + "DejaVuSans.ttf", 1);
        QVERIFY(beyond.names.family.isEmpty() && !beyond.glyphCount);
    }

    // Every damaged font, every face index a file might be asked for, the
    // FreeType side included: read, and nothing out of range comes back.
    void everyDamagedFontReads()
    {
        const QDir dir(brokenDir().filePath(QStringLiteral("fonts")));
        const QStringList files = dir.entryList({QStringLiteral("*.ttf")}, QDir::Files);
        // With no files the loops below would pass without testing anything, so a well-filled
        // directory is required first.
        QVERIFY(files.size() > 20);
        for (const QString &file : files) {
            // In FreeType's numbering the upper 16 bits of a face index choose a named instance,
            // so 0x10000 asks for the first instance of face 0.
            for (int index : {0, 1, 0x10000}) {
                const FontFileInfo info = readFile(dir.filePath(file), index);
                QVERIFY(!info.formatText().isEmpty());
                // Unset is accepted. A value that is given must lie within 16 to 16384, the limits
                // of the OpenType format, so code that scales by it does not meet a zero.
                if (info.unitsPerEm)
                    QVERIFY(*info.unitsPerEm >= 16 && *info.unitsPerEm <= 16384);
                // One coordinate for each axis lets a caller walk both lists with the same index.
                for (const NamedInstance &n : info.instances)
                    QCOMPARE(n.coordinates.size(), info.axes.size());
                if (info.cmap) {
                    // Each code point belongs to one script, so the counts must add up to the size
                    // of the cmap; one dropped or counted twice changes the sum.
                    std::uint64_t sum = 0;
                    for (const ScriptCount &s : scriptCoverage(info.cmap->ranges))
                        sum += s.count;
                    QCOMPARE(sum, info.cmap->count());
                }
            }
        }
    }

    void cmapFormats_data()
    {
        QTest::addColumn<QByteArray>("cmap");
        QTest::addColumn<std::vector<CodeRange>>("ranges");
        // Format 0 is 6 bytes of header (format, length 262, language) and 256 glyph bytes, so the
        // glyph for code c is at 6 + c.
        QByteArray f0 = be({{0, 2}, {262, 2}, {0, 2}});
        f0.append(QByteArray(256, '\0'));
        f0[6 + 0x41] = 1;
        f0[6 + 0x42] = 2;
        f0[6 + 0xE9] = 3;
        QTest::newRow("format 0") << cmapWith(f0, 3, 1) << std::vector<CodeRange>{{0x41, 0x42}, {0xE9, 0xE9}};
        // The header gives first code 0x400 and 3 entries, with glyphs 5, 0 and 7. The middle one
        // is glyph 0, so 0x401 counts as unmapped and splits the range in two.
        QTest::newRow("format 6, glyph 0 unmapped")
            << cmapWith(be({{6, 2}, {16, 2}, {0, 2}, {0x400, 2}, {3, 2}, {5, 2}, {0, 2}, {7, 2}}), 3, 1)
            << std::vector<CodeRange>{{0x400, 0x400}, {0x402, 0x402}};
        // Segments: 0x20..0x22 by delta, 0x30..0x31 by the glyph array (one
        // entry 0), a segment overlapping the first, and the final 0xFFFF.
        QTest::newRow("format 4")
            << cmapWith(be({{4, 2}, {0, 2}, {0, 2}, {8, 2}, {0, 2}, {0, 2}, {0, 2},
                            {0x22, 2}, {0x31, 2}, {0x21, 2}, {0xFFFF, 2}, {0, 2},
                            {0x20, 2}, {0x30, 2}, {0x10, 2}, {0xFFFF, 2},
                            {1, 2}, {0, 2}, {1, 2}, {1, 2},
                            {0, 2}, {6, 2}, {0, 2}, {0, 2},
                            {5, 2}, {0, 2}}), 3, 1)
            << std::vector<CodeRange>{{0x20, 0x22}, {0x30, 0x30}};
        // Works like format 6 but with 32-bit codes: from 0x10000, the glyphs 1, 0 and 2 leave
        // 0x10001 out.
        QTest::newRow("format 10") << cmapWith(be({{10, 2}, {0, 2}, {26, 4}, {0, 4}, {0x10000, 4}, {3, 4},
                                                    {1, 2}, {0, 2}, {2, 2}}))
                                   << std::vector<CodeRange>{{0x10000, 0x10000}, {0x10002, 0x10002}};
        // Groups out of order and overlapping are cut to what lies above the
        // last; a group starting at glyph 0 loses its first code.
        QTest::newRow("format 12") << cmapWith(be({{12, 2}, {0, 2}, {64, 4}, {0, 4}, {4, 4},
                                                    {0x41, 4}, {0x5A, 4}, {1, 4},
                                                    {0x50, 4}, {0x60, 4}, {30, 4},
                                                    {0x30, 4}, {0x39, 4}, {60, 4},
                                                    {0x1F600, 4}, {0x1F602, 4}, {0, 4}}))
                                   << std::vector<CodeRange>{{0x41, 0x60}, {0x1F601, 0x1F602}};
        // In format 13 a whole group shares one glyph. The group 0x0 to 0x1F therefore drops out
        // entirely with glyph 0, unlike a format 12 group, whose glyphs count upwards and which
        // loses just its first code.
        QTest::newRow("format 13") << cmapWith(be({{13, 2}, {0, 2}, {40, 4}, {0, 4}, {2, 4},
                                                    {0x0, 4}, {0x1F, 4}, {0, 4},
                                                    {0x20, 4}, {0x10FFFF, 4}, {1, 4}}))
                                   << std::vector<CodeRange>{{0x20, 0x10FFFF}};
        // The one group present is well formed, yet it is not kept: 0x10000000 groups of 12 bytes
        // each can't fit in the data, and the subtable is refused as a whole.
        QTest::newRow("group count past the end") << cmapWith(be({{12, 2}, {0, 2}, {64, 4}, {0, 4}, {0x10000000, 4},
                                                                  {0x41, 4}, {0x5A, 4}, {1, 4}}))
                                                  << std::vector<CodeRange>{};
    }
    void cmapFormats()
    {
        QFETCH(QByteArray, cmap);
        QFETCH(std::vector<CodeRange>, ranges);
        const std::optional<CmapCoverage> c = readCmapCoverage(view(cmap));
        // An empty list in a row stands for no result at all; a coverage object without ranges
        // would fail here.
        if (ranges.empty()) {
            QVERIFY(!c);
            return;
        }
        QVERIFY(c);
        QCOMPARE(c->ranges, ranges);
    }

    // (3, 10) before (3, 1), whatever their order in the table.
    void cmapPicksTheFullRepertoire()
    {
        // The header takes 4 bytes and the two records 8 each, so the first subtable starts at 20.
        // It is 16 + 12 = 28 bytes long, which puts the second at 48. The (3, 1) record comes
        // first and maps 0x41, so a reader that took the first usable record would return the
        // wrong range.
        QByteArray t = be({{0, 2}, {2, 2}, {3, 2}, {1, 2}, {20, 4}, {3, 2}, {10, 2}, {48, 4}});
        t += be({{12, 2}, {0, 2}, {28, 4}, {0, 4}, {1, 4}, {0x41, 4}, {0x41, 4}, {1, 4}});
        t += be({{12, 2}, {0, 2}, {28, 4}, {0, 4}, {1, 4}, {0x1F600, 4}, {0x1F600, 4}, {1, 4}});
        const std::optional<CmapCoverage> c = readCmapCoverage(view(t));
        QVERIFY(c);
        QCOMPARE(c->encoding, std::uint16_t(10));
        QCOMPARE(c->ranges, (std::vector<CodeRange>{{0x1F600, 0x1F600}}));
    }

    void embedding_data()
    {
        QTest::addColumn<int>("fsType");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("installable") << 0 << QStringList{"Installable"};
        QTest::newRow("restricted") << 0x2 << QStringList{"Restricted: may not be embedded"};
        QTest::newRow("preview and print") << 0x4 << QStringList{"Preview & Print"};
        QTest::newRow("editable") << 0x8 << QStringList{"Editable"};
        // 0xE sets 0x2, 0x4 and 0x8 together. Just the word for 0x8 is expected, and the
        // restriction of 0x2 is not mentioned.
        QTest::newRow("several: the least restrictive") << 0xE << QStringList{"Editable"};
        // 0x304 is 0x4 for the permission, 0x100 for no subsetting and 0x200 for bitmaps only. The
        // permission comes first in the list and the flags follow.
        QTest::newRow("flags") << 0x304 << QStringList{"Preview & Print", "No subsetting", "Bitmap embedding only"};
    }
    void embedding()
    {
        QFETCH(int, fsType);
        QFETCH(QStringList, words);
        QCOMPARE(embeddingText(std::uint16_t(fsType)), words);
    }

    // Scripts add up to the code points; DejaVu Sans covers these.
    void scripts()
    {
        const FontFileInfo info = readFile(Dejavu + "DejaVuSans.ttf", 0);
        QVERIFY(info.cmap);
        const std::vector<ScriptCount> scripts = scriptCoverage(info.cmap->ranges);
        std::uint64_t sum = 0;
        QStringList names;
        for (const ScriptCount &s : scripts) {
            sum += s.count;
            names << s.script;
        }
        QCOMPARE(sum, info.cmap->count());
        for (const char *s : {"Latin", "Greek", "Cyrillic", "Common", "Arabic"})
            QVERIFY2(names.contains(QLatin1String(s)), s);
        // Scripts are ordered by falling count, with ties allowed. Starting at 1 keeps the index
        // valid for a list of one.
        for (std::size_t i = 1; i < scripts.size(); ++i)
            QVERIFY(scripts[i - 1].count >= scripts[i].count);
        // Ten Han codes outnumber one Latin code, so Han is in front. The ranges are passed out of
        // order on purpose of the check, which must not depend on their order.
        QCOMPARE(scriptCoverage({{0x4E00, 0x4E09}, {0x41, 0x41}}).front().script, QStringLiteral("Han"));
    }

    // The tests' font set as fontconfig's own tools list it.
    void familyFacesAndLanguages()
    {
        const std::vector<FamilyFace> faces = familyFaces(QStringLiteral("DejaVu Sans"));
        QProcess p;
        // The child process inherits the environment, FONTCONFIG_FILE included, so the tool and
        // the reader look at the same font set. It prints one line for each face, which makes the
        // number of lines the expected count.
        p.start(QStringLiteral("fc-list"), {":family=DejaVu Sans", "file"});
        QVERIFY(p.waitForFinished());
        const QStringList listed = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(qsizetype(faces.size()), listed.size());
        QStringList styles;
        for (const FamilyFace &f : faces)
            styles << f.style;
        QVERIFY(styles.contains("Bold") && styles.contains("Book"));
        // Normal width first, then by width, weight and slant.
        QCOMPARE(faces.front().width, 100);
        for (std::size_t i = 1; i < faces.size(); ++i) {
            const FamilyFace &a = faces[i - 1], &b = faces[i];
            // False sorts before true, so the first element puts width 100 ahead of the rest; a
            // width of 75 follows it although the number is smaller. Equal neighbours are allowed.
            QVERIFY(std::tuple(a.width != 100, a.width, a.weight, a.slant)
                    <= std::tuple(b.width != 100, b.width, b.weight, b.slant));
        }

        const QString file = Dejavu + "DejaVuSans.ttf";
        // The process object can be used again because the first run has finished and its output
        // was read.
        p.start(QStringLiteral("fc-query"), {"-f", "%{lang}", file});
        QVERIFY(p.waitForFinished());
        QStringList expected = QString::fromUtf8(p.readAllStandardOutput()).split('|', Qt::SkipEmptyParts);
        // fontconfigLanguages must return its list sorted, since just the tool's side is put in
        // order here.
        expected.sort();
        QCOMPARE(fontconfigLanguages(file, 0), expected);
        // Two empty lists would also have compared equal, so known languages are asked for by
        // name.
        QVERIFY(expected.contains("en") && expected.contains("ru"));
        QCOMPARE(fontconfigFamily(file, 0), QStringLiteral("DejaVu Sans"));
        // Fontconfig's matching offers a substitute for an unknown name; a list of a family's
        // faces must be empty instead.
        QVERIFY(familyFaces(QStringLiteral("No Such Family Here")).empty());
    }
};

// Runs with a core application and no GUI, so the readers must not need a screen or a font
// database.
QTEST_GUILESS_MAIN(TestFontFileInfo)
#include "test_fontfileinfo.moc"
