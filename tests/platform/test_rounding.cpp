/*
 * Checks a division that rounds to the nearest whole number and sends exact halves to the even
 * neighbour. Each row of the data slot holds a numerator, a denominator and the expected result,
 * and Qt Test runs the slot of the matching name once per row.
 */
#include "platform/Rounding.h"

#include <QTest>

#include <climits>

class TestRounding : public QObject {
    Q_OBJECT
private slots:
    void roundHalfEven_data()
    {
        QTest::addColumn<qint64>("numerator");
        QTest::addColumn<qint64>("denominator");
        QTest::addColumn<int>("expected");
        // 80.5 lies midway between 80 and 81 and goes to the even 80, while 81.5 in the next row
        // goes up to 82, so neither rounding halves up nor truncating passes both.
        QTest::newRow("805 / 10") << qint64(805) << qint64(10) << 80;
        QTest::newRow("815 / 10") << qint64(815) << qint64(10) << 82;
        QTest::newRow("1010 / 20") << qint64(1010) << qint64(20) << 50;
        QTest::newRow("1030 / 20") << qint64(1030) << qint64(20) << 52;
        QTest::newRow("55 x 1.1") << qint64(605) << qint64(10) << 60;
        QTest::newRow("25 x 1.1") << qint64(275) << qint64(10) << 28;
        QTest::newRow("below half") << qint64(249) << qint64(100) << 2;
        QTest::newRow("above half") << qint64(251) << qint64(100) << 3;
        QTest::newRow("whole") << qint64(1100) << qint64(10) << 110;
        QTest::newRow("zero") << qint64(0) << qint64(10) << 0;
        QTest::newRow("minus 0.5") << qint64(-5) << qint64(10) << 0;
        QTest::newRow("minus 1.5") << qint64(-15) << qint64(10) << -2;
        QTest::newRow("minus 2.5") << qint64(-25) << qint64(10) << -2;
        QTest::newRow("minus 2.6") << qint64(-26) << qint64(10) << -3;
        QTest::newRow("negative denominator") << qint64(15) << qint64(-10) << -2;
        // Half pixels, as the magnifier centres its panel on a cell.
        QTest::newRow("12.5") << qint64(25) << qint64(2) << 12;
        QTest::newRow("13.5") << qint64(27) << qint64(2) << 14;
        QTest::newRow("-13.5") << qint64(-27) << qint64(2) << -14;
        QTest::newRow("-12.5") << qint64(-25) << qint64(2) << -12;
        QTest::newRow("zero denominator") << qint64(7) << qint64(0) << 0;
        // 2^40 does not fit an int, so the result must stop at the limit instead of wrapping.
        QTest::newRow("clamped") << (qint64(1) << 40) << qint64(1) << INT_MAX;
        QTest::newRow("clamped below") << -(qint64(1) << 40) << qint64(1) << INT_MIN;
    }
    void roundHalfEven()
    {
        QFETCH(qint64, numerator);
        QFETCH(qint64, denominator);
        QFETCH(int, expected);
        // The leading :: reaches the free function; without it the name finds this slot, which
        // takes no arguments.
        QCOMPARE(::roundHalfEven(numerator, denominator), expected);
    }
};

QTEST_APPLESS_MAIN(TestRounding)

#include "test_rounding.moc"
