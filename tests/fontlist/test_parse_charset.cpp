/*
 * Pins down how text becomes a 32-bit integer and how charset codes map to list rows and back.
 * Each test slot runs once per row that its `_data` partner adds, and fetches the columns by name.
 * The parse table fixes what is accepted and what is refused, and a second table ties parsing to
 * `integerText` as a round trip. The charset tests check both lookups inside the table, then the
 * fallback to Default for rows and codes outside it.
 */
#include "fontlist/CharsetTable.h"
#include "fontlist/IntegerParse.h"

#include <QTest>

using OptInt = std::optional<std::int32_t>;
// Lets QVariant hold the optional, which is how QTest stores the `expected` column and hands it
// back to QFETCH.
Q_DECLARE_METATYPE(OptInt)

class TestParseCharset : public QObject {
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptInt>("expected");
        // An empty optional marks refused text. It differs from OptInt(0), so a parser that
        // returned zero on failure would not pass the rows for "" or "$".
        const OptInt fails;

        QTest::newRow("plain") << "12" << OptInt(12);
        QTest::newRow("zero") << "0" << OptInt(0);
        QTest::newRow("leading zeros") << "0012" << OptInt(12);
        QTest::newRow("leading blanks") << "   20" << OptInt(20);
        QTest::newRow("plus") << "+12" << OptInt(12);
        QTest::newRow("minus") << "-7" << OptInt(-7);
        QTest::newRow("minus zero") << "-0" << OptInt(0);
        QTest::newRow("blank before sign") << " -7" << OptInt(-7);
        // The digits after a prefix are hexadecimal: $14 is 1 * 16 + 4 = 20.
        QTest::newRow("dollar 14") << "$14" << OptInt(20);
        QTest::newRow("x 14") << "x14" << OptInt(20);
        QTest::newRow("X 14") << "X14" << OptInt(20);
        QTest::newRow("0x 14") << "0x14" << OptInt(20);
        QTest::newRow("0X 14") << "0X14" << OptInt(20);
        QTest::newRow("blank before prefix") << " $14" << OptInt(20);
        QTest::newRow("hex letters both cases") << "$aBcD" << OptInt(0xABCD);
        // Hex digits give a 32-bit pattern, not a magnitude, so $FFFFFFFF is -1 and 0x80000000 is
        // INT32_MIN, while the same quantity in decimal, 2147483648, is refused further down.
        QTest::newRow("eight F digits") << "$FFFFFFFF" << OptInt(-1);
        QTest::newRow("top bit pattern") << "0x80000000" << OptInt(INT32_MIN);
        // Leading zeros don't count towards the limit of eight hex digits. This text has nine
        // digits but two significant ones, and gives 16; 0x100000000 has nine significant ones,
        // needs 33 bits and fails.
        QTest::newRow("nine hex digits, leading zero") << "0x000000010" << OptInt(16);
        QTest::newRow("many hex zeros") << "$00000000000000000" << OptInt(0);
        QTest::newRow("nine significant hex digits") << "0x100000000" << fails;
        // The magnitude here is one more than INT32_MAX, so it doesn't fit a positive int32 before
        // the sign is applied.
        QTest::newRow("int32 min") << "-2147483648" << OptInt(INT32_MIN);
        QTest::newRow("int32 max") << "2147483647" << OptInt(INT32_MAX);
        QTest::newRow("plus int32 max") << "+2147483647" << OptInt(INT32_MAX);
        QTest::newRow("above max") << "2147483648" << fails;
        QTest::newRow("below min") << "-2147483649" << fails;
        // 200 nines overflow 64 bits as well, so a wider accumulator alone is not enough to refuse
        // them. The next row shows that length by itself is no reason to fail.
        QTest::newRow("long digit string") << QString(200, u'9') << fails;
        QTest::newRow("long zeros then digits") << QString(200, u'0') + "42" << OptInt(42);
        // Blanks are skipped only at the very start, not after the digits, between them or after a
        // sign.
        QTest::newRow("trailing blank") << "12 " << fails;
        QTest::newRow("blank inside") << "1 2" << fails;
        QTest::newRow("blank after sign") << "- 5" << fails;
        // A sign and a hex prefix exclude each other, whichever sign or prefix is used.
        QTest::newRow("minus before prefix") << "-0x10" << fails;
        QTest::newRow("plus before prefix") << "+0x10" << fails;
        QTest::newRow("minus before dollar") << "-$10" << fails;
        QTest::newRow("lone dollar") << "$" << fails;
        QTest::newRow("lone 0x") << "0x" << fails;
        QTest::newRow("lone x") << "x" << fails;
        QTest::newRow("lone minus") << "-" << fails;
        QTest::newRow("lone plus") << "+" << fails;
        QTest::newRow("two signs") << "--5" << fails;
        QTest::newRow("empty") << "" << fails;
        QTest::newRow("blanks alone") << "   " << fails;
        QTest::newRow("letters") << "abc" << fails;
        QTest::newRow("digits then letter") << "12a" << fails;
        QTest::newRow("hex letter without prefix") << "1F" << fails;
        QTest::newRow("non-hex after prefix") << "$1G" << fails;
        // Only the plain space counts as a blank. Trimming with QString::trimmed would also drop
        // the tab and the no-break space and let these two rows through.
        QTest::newRow("tab before digits") << "\t12" << fails;
        QTest::newRow("no-break space before digits") << QStringLiteral("\u00A012") << fails;
        // QChar::isDigit says yes to these digits and to the fullwidth ones below, so the parser
        // has to compare against ASCII '0' to '9'.
        QTest::newRow("arabic-indic digits") << QStringLiteral("\u0661\u0662") << fails;
        QTest::newRow("fullwidth digits") << QStringLiteral("\uFF11\uFF12") << fails;
        QTest::newRow("decimal point") << "12.5" << fails;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(OptInt, expected);
        QCOMPARE(parseInteger(text), expected);
    }

    void integerTextReadsBack_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << "0";
        QTest::newRow("positive") << 12 << "12";
        QTest::newRow("negative") << -40 << "-40";
        // The cast keeps the streamed type equal to the column's int, which QTest checks at run
        // time.
        QTest::newRow("min") << int(INT32_MIN) << "-2147483648";
        QTest::newRow("max") << int(INT32_MAX) << "2147483647";
    }
    void integerTextReadsBack()
    {
        QFETCH(int, value);
        QFETCH(QString, text);
        QCOMPARE(integerText(value), text);
        QCOMPARE(parseInteger(text), OptInt(value));
    }

    void charsetRows_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("code");
        QTest::newRow("ANSI") << 0 << "ANSI" << 0;
        QTest::newRow("Default") << 1 << "Default" << 1;
        QTest::newRow("Symbol") << 2 << "Symbol" << 2;
        QTest::newRow("Macintosh") << 3 << "Macintosh" << 77;
        QTest::newRow("Shift-JIS") << 4 << "Japanese shift-jis" << 128;
        QTest::newRow("Wansung") << 5 << "Korean (Wansung)" << 129;
        QTest::newRow("Johab") << 6 << "Korean (Johab)" << 130;
        QTest::newRow("GB2312") << 7 << "Chinese (mainland china)." << 134;
        QTest::newRow("Big5") << 8 << "Traditional (taiwanese)." << 136;
        QTest::newRow("Greek") << 9 << "Greek" << 161;
        QTest::newRow("Turkish") << 10 << "Turkish" << 162;
        QTest::newRow("Vietnamese") << 11 << "Vietnamese" << 163;
        QTest::newRow("Hebrew") << 12 << "Hebrew" << 177;
        QTest::newRow("Arabic") << 13 << "Arabic" << 178;
        QTest::newRow("Baltic") << 14 << "Baltic" << 186;
        QTest::newRow("Cyrillic") << 15 << "Cyrillic" << 204;
        QTest::newRow("Thai") << 16 << "Thai" << 222;
        QTest::newRow("East Europe") << 17 << "East Europe" << 238;
        QTest::newRow("OEM") << 18 << "OEM" << 255;
    }
    void charsetRows()
    {
        QFETCH(int, row);
        QFETCH(QString, caption);
        QFETCH(int, code);
        const QStringList captions = CharsetTable::captions();
        // The size comes first: a failed QCOMPARE leaves the slot, so `at(row)` isn't reached with
        // a list of the wrong length.
        QCOMPARE(captions.size(), CharsetTable::RowCount);
        QCOMPARE(captions.at(row), caption);
        QCOMPARE(int(CharsetTable::codeForRow(row)), code);
        // The way back must give the same row, so no two rows may share a code. Codes go up to 255
        // and fit the byte.
        QCOMPARE(CharsetTable::rowForCode(std::uint8_t(code)), row);
    }

    void rowOutsideTableGivesDefault_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("no selection") << -1;
        // The table's last row is 18, so adding a charset moves this boundary.
        QTest::newRow("one past the end") << 19;
        QTest::newRow("far negative") << -1000;
        QTest::newRow("far positive") << 1000000;
    }
    void rowOutsideTableGivesDefault()
    {
        QFETCH(int, row);
        // This 1 is Default's code, not the 0 of ANSI in the first row.
        QCOMPARE(int(CharsetTable::codeForRow(row)), 1);
    }

    void codeOutsideTableSelectsDefaultRow_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("3") << 3;
        QTest::newRow("4") << 4;
        QTest::newRow("5") << 5;
        // 260 & 0xFF is 4, so a code cut to a byte lands on an unlisted value and not on a
        // charset.
        QTest::newRow("260 as a byte") << (260 & 0xFF);
        QTest::newRow("254") << 254;
    }
    void codeOutsideTableSelectsDefaultRow()
    {
        QFETCH(int, code);
        // Here 1 is a row index; Default has 1 as both its row and its code.
        QCOMPARE(CharsetTable::rowForCode(std::uint8_t(code)), 1);
    }
};

QTEST_APPLESS_MAIN(TestParseCharset)

#include "test_parse_charset.moc"
