// The text that names a cell of the character map: byte, code points and
// their Unicode names as ICU has them.
#include "charmap/CellDescription.h"
#include "text/UnicodeName.h"

#include <QTest>

// Checks the one-line text built from a byte and the string it decodes to, with a table of rows
// that run the same comparison, then the name lookup at the upper end of the code space. The tests
// need no window or font, so they run without an application object.
class TestCellDescription : public QObject {
    Q_OBJECT
private slots:
    void text_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("decoded");
        QTest::addColumn<QString>("expected");

        QTest::newRow("named letter") << 0xC0 << QStringLiteral("\u0410")
                                      << "0xC0: U+0410 CYRILLIC CAPITAL LETTER A";
        QTest::newRow("byte in two hex digits") << 0x0A << QStringLiteral("\n")
                                                << "0x0A: U+000A <control-000A>";
        QTest::newRow("control without a name") << 0x7F << QStringLiteral("\u007F")
                                                << "0x7F: U+007F <control-007F>";
        // With no character name to show, the label in angle brackets is made of the kind of code
        // point and its hex value.
        QTest::newRow("private use") << 0x61 << QStringLiteral("\uF061")
                                     << "0x61: U+F061 <private use area-F061>";
        QTest::newRow("noncharacter") << 0x20 << QStringLiteral("\uFDD0")
                                      << "0x20: U+FDD0 <noncharacter-FDD0>";
        QTest::newRow("decodes to nothing") << 0x81 << QString() << "0x81: no character";
        QTest::newRow("two code points")
            << 0x41 << QStringLiteral("A\u0301")
            << "0x41: U+0041 LATIN CAPITAL LETTER A, U+0301 COMBINING ACUTE ACCENT";
        // U+1F600 takes two UTF-16 units in a QString, so reading unit by unit would give two
        // entries, not one.
        QTest::newRow("beyond the basic plane")
            << 0x41 << QString::fromUcs4(U"\U0001F600") << "0x41: U+1F600 GRINNING FACE";
    }
    void text()
    {
        QFETCH(int, code);
        QFETCH(QString, decoded);
        QFETCH(QString, expected);
        QCOMPARE(CellDescription::text(code, decoded), expected);
    }

    void nameOutsideTheCodeSpace()
    {
        // U+10FFFF is the last code point; 0x110000 is one past it and must give an empty name.
        QCOMPARE(UnicodeName::of(0x110000), QString());
        QCOMPARE(UnicodeName::of(0xFFFFFFFF), QString());
        QCOMPARE(UnicodeName::of(0x10FFFF), QStringLiteral("<noncharacter-10FFFF>"));
    }
};

QTEST_APPLESS_MAIN(TestCellDescription)
#include "test_celldescription.moc"
