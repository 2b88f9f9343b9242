/*
 * Checks how one byte becomes text under each charset number, and which code page name a charset
 * stands for. Rows come from the _data slots and are fetched by the slot of the same name, so
 * column names must agree in both. The last slot sweeps whole byte ranges instead, to catch what
 * the chosen rows do not name.
 */
#include "text/CodePage.h"

#include <QTest>

class TestCodePage : public QObject {
    Q_OBJECT
private slots:
    void decode_data()
    {
        QTest::addColumn<int>("charset");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("symbolFont");
        QTest::addColumn<QString>("expected");
        // Stands for a byte that gives no character; it is told apart from a NUL character by its
        // size of 0.
        const QString nothing;

        QTest::newRow("Default A") << 1 << 0x41 << false << "A";
        QTest::newRow("ANSI euro") << 0 << 0x80 << false << QStringLiteral("\u20AC");
        QTest::newRow("ANSI e acute") << 0 << 0xE9 << false << QStringLiteral("\u00E9");
        QTest::newRow("ANSI unassigned 0x81") << 0 << 0x81 << false << nothing;
        QTest::newRow("Default unassigned 0x9D") << 1 << 0x9D << false << nothing;
        // Built from a QChar so that the expected text has size 1; a C string holding only a NUL
        // would give an empty one.
        QTest::newRow("code 0 is a zero character") << 1 << 0 << false << QString(QChar(0));
        QTest::newRow("Cyrillic A") << 204 << 0xC0 << false << QStringLiteral("\u0410");
        QTest::newRow("Greek Alpha") << 161 << 0xC1 << false << QStringLiteral("\u0391");
        QTest::newRow("OEM light shade") << 255 << 0xB0 << false << QStringLiteral("\u2591");
        QTest::newRow("East Europe A ogonek") << 238 << 0xA5 << false << QStringLiteral("\u0104");
        QTest::newRow("Macintosh bullet") << 77 << 0xA5 << false << QStringLiteral("\u2022");
        QTest::newRow("Turkish G breve") << 162 << 0xD0 << false << QStringLiteral("\u011E");
        QTest::newRow("Hebrew alef") << 177 << 0xE0 << false << QStringLiteral("\u05D0");
        QTest::newRow("Arabic alef") << 178 << 0xC7 << false << QStringLiteral("\u0627");
        QTest::newRow("Baltic A ogonek") << 186 << 0xC0 << false << QStringLiteral("\u0104");
        QTest::newRow("Thai ko kai") << 222 << 0xA1 << false << QStringLiteral("\u0E01");
        QTest::newRow("Vietnamese d stroke") << 163 << 0xF0 << false << QStringLiteral("\u0111");
        // CP1258 holds a base letter back for a combining mark; a byte on
        // its own must still come out.
        QTest::newRow("Vietnamese plain letter") << 163 << 0x61 << false << "a";
        // In a double-byte page a lead byte is half a character, so alone it must give empty text,
        // not a replacement character.
        QTest::newRow("Shift-JIS lead byte alone") << 128 << 0x82 << false << nothing;
        QTest::newRow("Shift-JIS half-width katakana") << 128 << 0xB1 << false << QStringLiteral("\uFF71");
        QTest::newRow("Shift-JIS ASCII") << 128 << 0x41 << false << "A";
        QTest::newRow("Wansung lead byte alone") << 129 << 0xB0 << false << nothing;
        QTest::newRow("Johab lead byte alone") << 130 << 0x88 << false << nothing;
        QTest::newRow("GB2312 lead byte alone") << 134 << 0xB0 << false << nothing;
        QTest::newRow("Big5 lead byte alone") << 136 << 0xA4 << false << nothing;
        QTest::newRow("Big5 ASCII") << 136 << 0x7A << false << "z";
        // With charset 2 and a symbol font the byte is added to U+F000: 0x41 gives U+F041.
        QTest::newRow("Symbol font A") << 2 << 0x41 << true << QStringLiteral("\uF041");
        QTest::newRow("Symbol font top code") << 2 << 0xFF << true << QStringLiteral("\uF0FF");
        // Without a symbol font, charset 2 reads as CP1252, where 0x80 is the euro sign.
        QTest::newRow("Symbol charset, text font") << 2 << 0x80 << false << QStringLiteral("\u20AC");
        // The symbol flag has no effect under charset 204: 0xC0 is still the Cyrillic letter, not
        // U+F0C0.
        QTest::newRow("symbol font under another charset") << 204 << 0xC0 << true << QStringLiteral("\u0410");
        // A number that names no known charset falls back to CP1252 as well, with the same
        // unassigned bytes.
        QTest::newRow("unknown charset 3") << 3 << 0x80 << false << QStringLiteral("\u20AC");
        QTest::newRow("unknown charset 3 unassigned") << 3 << 0x8D << false << nothing;
    }
    void decode()
    {
        QFETCH(int, charset);
        QFETCH(int, code);
        QFETCH(bool, symbolFont);
        QFETCH(QString, expected);
        // The columns are int, so both numbers are narrowed here; rows must stay within 0 to 255
        // or they would wrap silently.
        const QString got = CodePage::decodeByte(std::uint8_t(charset), std::uint8_t(code), symbolFont);
        QCOMPARE(got, expected);
    }

    void pageNames_data()
    {
        QTest::addColumn<int>("charset");
        QTest::addColumn<QString>("name");
        QTest::newRow("ANSI") << 0 << "CP1252";
        QTest::newRow("Symbol") << 2 << "CP1252";
        QTest::newRow("Macintosh") << 77 << "MACINTOSH";
        QTest::newRow("Johab") << 130 << "JOHAB";
        QTest::newRow("OEM") << 255 << "CP437";
        QTest::newRow("unknown 254") << 254 << "CP1252";
    }
    void pageNames()
    {
        QFETCH(int, charset);
        QFETCH(QString, name);
        QCOMPARE(QString::fromLatin1(CodePage::codePageName(std::uint8_t(charset))), name);
    }

    // Every single-byte page gives a character for every printable ASCII
    // byte, and nothing longer than one character for any byte.
    void everyPageDecodesAscii()
    {
        const int charsets[] = {0, 1, 2, 77, 128, 129, 130, 134, 136, 161, 162, 163,
                                177, 178, 186, 204, 222, 238, 255};
        for (int charset : charsets) {
            // Stops before 0x7F, which is a control character and not printable.
            for (int code = 0x20; code < 0x7F; ++code) {
                const QString s = CodePage::decodeByte(std::uint8_t(charset), std::uint8_t(code));
                QVERIFY2(s.size() == 1, qPrintable(QStringLiteral("charset %1 code %2").arg(charset).arg(code)));
            }
            // This range takes in lone lead bytes and unassigned codes, so empty text passes here;
            // only a result of two or more characters fails.
            for (int code = 0; code < 256; ++code)
                QVERIFY(CodePage::decodeByte(std::uint8_t(charset), std::uint8_t(code)).size() <= 1);
        }
    }
};

// No application object is made, so the decoder has to work without one.
QTEST_APPLESS_MAIN(TestCodePage)

#include "test_codepage.moc"
