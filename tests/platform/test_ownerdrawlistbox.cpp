// The list's keys over rows of any height against any view: the caret moves
// while there is a row to move to, and the row it lands on shows.
#include "platform/OwnerDrawListBox.h"

#include <QApplication>
#include <QTest>

namespace {

using Heights = QList<int>;

// A list of `rows` rows, their heights taken from `heights` in turn, whose
// view is `view` pixels tall.
struct ListFixture {
    ListFixture(const Heights &heights, int rows, int view)
    {
        list.onMeasureItem = [heights](int i, int &h) { h = heights[i % heights.size()]; };
        QStringList names;
        for (int i = 0; i < rows; ++i)
            names << QStringLiteral("row %1").arg(i, 5, 10, QLatin1Char('0'));
        list.setItems(names);
        list.resize(300, view + 2 * list.frameWidth());
        list.show();
        (void)QTest::qWaitForWindowExposed(&list);
        list.setFocus();
        list.setItemIndex(0);
    }
    bool caretShows() const
    {
        const int caret = list.itemIndex();
        const auto [first, last] = list.rowsInView();
        const QRect rect = list.visualRect(list.model()->index(caret, 0));
        return first <= caret && caret <= last && rect.top() < list.viewport()->height() && rect.bottom() >= 0;
    }
    OwnerDrawListBox list;
};

} // namespace

class TestOwnerDrawListBox : public QObject {
    Q_OBJECT
private slots:
    void pageKeys_data()
    {
        QTest::addColumn<Heights>("heights");
        QTest::addColumn<int>("view");
        // Where the first Page Down from the top row lands: the last row that
        // shows whole below it.
        QTest::addColumn<int>("firstPage");
        QTest::newRow("16 px rows, 200 px view") << Heights{16} << 200 << 11;
        QTest::newRow("rows fill the view exactly") << Heights{20} << 200 << 9;
        QTest::newRow("100 px rows, 150 px view") << Heights{100} << 150 << 1;
        QTest::newRow("two rows fill the view") << Heights{100} << 200 << 1;
        QTest::newRow("400 px rows, 300 px view") << Heights{400} << 300 << 1;
        QTest::newRow("1,876 px rows, 120 px view") << Heights{1876} << 120 << 1;
        QTest::newRow("small and tall in turn") << Heights{10, 300, 10, 10} << 250 << 1;
        QTest::newRow("tall and small in turn") << Heights{300, 10, 10} << 250 << 1;
        QTest::newRow("1 px rows") << Heights{1} << 50 << 49;
        QTest::newRow("1 px view") << Heights{16} << 1 << 1;
    }
    void pageKeys()
    {
        QFETCH(Heights, heights);
        QFETCH(int, view);
        QFETCH(int, firstPage);
        constexpr int Rows = 60;
        ListFixture f(heights, Rows, view);
        QCOMPARE(f.list.viewport()->height(), view);

        QTest::keyClick(&f.list, Qt::Key_PageDown);
        QCOMPARE(f.list.itemIndex(), std::min(firstPage, Rows - 1));
        QVERIFY(f.caretShows());
        while (f.list.itemIndex() < Rows - 1) {
            const int before = f.list.itemIndex();
            QTest::keyClick(&f.list, Qt::Key_PageDown);
            QVERIFY2(f.list.itemIndex() > before, qPrintable(QString::number(before)));
            QVERIFY2(f.caretShows(), qPrintable(QString::number(f.list.itemIndex())));
        }
        QTest::keyClick(&f.list, Qt::Key_PageDown);
        QCOMPARE(f.list.itemIndex(), Rows - 1);
        while (f.list.itemIndex() > 0) {
            const int before = f.list.itemIndex();
            QTest::keyClick(&f.list, Qt::Key_PageUp);
            QVERIFY2(f.list.itemIndex() < before, qPrintable(QString::number(before)));
            QVERIFY2(f.caretShows(), qPrintable(QString::number(f.list.itemIndex())));
        }

        for (const auto &[key, to] : {std::pair{Qt::Key_End, Rows - 1}, {Qt::Key_Up, Rows - 2},
                                      {Qt::Key_Home, 0}, {Qt::Key_Down, 1}}) {
            QTest::keyClick(&f.list, key);
            QCOMPARE(f.list.itemIndex(), to);
            QVERIFY(f.caretShows());
        }
    }

    // With Shift the page keys extend the selection from the anchor as the
    // arrows do.
    void shiftPageSelects()
    {
        ListFixture f({100}, 10, 150);
        f.list.setSelected(0, true);
        QTest::keyClick(&f.list, Qt::Key_PageDown, Qt::ShiftModifier);
        QTest::keyClick(&f.list, Qt::Key_PageDown, Qt::ShiftModifier);
        QCOMPARE(f.list.itemIndex(), 2);
        QCOMPARE(f.list.selCount(), 3);
    }
};

QTEST_MAIN(TestOwnerDrawListBox)

#include "test_ownerdrawlistbox.moc"
