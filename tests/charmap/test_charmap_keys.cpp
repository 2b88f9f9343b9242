// The character map under the keyboard and as a screen reader reads it: the
// current cell, its keys, the cells' names in tooltips and in the
// accessible table, and the pick as a cell's action.
#include "support/MainFormFixture.h"

#include "app/FontList.h"
#include "charmap/CellMetrics.h"
#include "charmap/CharGrid.h"
#include "fontlist/CharsetTable.h"
#include "platform/Application.h"
#include "platform/OwnerDrawListBox.h"

#include <QAccessible>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

namespace {

// The form's font list must hold this family, or init fails before a test runs.
const QString Family = QStringLiteral("DejaVu Sans");

// One step of a key script. With only the key given it is an unmodified press and release; Press
// alone leaves the key held for the steps that follow.
struct Key {
    int key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    enum { Click, Press, Release } how = Click;
};
using Keys = QList<Key>;

} // namespace

// Lets addColumn and QFETCH carry a key script. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Keys)

class TestCharMapKeys : public QObject {
    Q_OBJECT

    std::unique_ptr<MainFormFixture> m_fixture;
    // Borrowed from m_fixture, which owns the form; valid from init to cleanup.
    TMainForm *f = nullptr;

    // Selects the charset's row and then calls the change handler directly, with the row already
    // set. A QCOMPARE that fails in a helper returns from the helper only, so the calling test
    // runs on although it is marked as failed.
    void setCharset(std::uint8_t code)
    {
        f->CharsetBox->setCurrentIndex(CharsetTable::rowForCode(code));
        f->CharsetBoxChange();
        QCOMPARE(f->FCharset, code);
    }

    // In the paint box's own coordinates; callers map it before comparing it with other widgets or
    // the screen.
    QPoint cellCentre(int code) { return f->CharsPaintBox->grid().cellRect(code).center(); }

    // Tab from the font list reaches the map.
    void focusTheMap()
    {
        // The focus comes by a real Tab key, so this also checks that the map follows the font
        // list in the tab order.
        f->AllFontsBox->setFocus();
        QTest::keyClick(f->AllFontsBox, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f->CharsPaintBox);
    }

    // Sends the step to the map itself, not to the focus widget, so a key that moved the focus
    // away would show in the focus check of keys(), not as a lost key.
    void press(const Key &k)
    {
        QWidget *box = f->CharsPaintBox;
        switch (k.how) {
        case Key::Click: QTest::keyClick(box, Qt::Key(k.key), k.modifiers); break;
        case Key::Press: QTest::keyPress(box, Qt::Key(k.key), k.modifiers); break;
        case Key::Release: QTest::keyRelease(box, Qt::Key(k.key), k.modifiers); break;
        }
    }

private slots:
    // Runs before each test and each data row, so every case starts with a new form, the first
    // cell current and an empty sample text.
    void init()
    {
        m_fixture = std::make_unique<MainFormFixture>();
        f = m_fixture->form.get();
        f->resize(900, 600);
        const int row = int(f->AllFontsBox->items().indexOf(Family));
        QVERIFY(row >= 0);
        f->AllFontsBox->setItemIndex(row);
        // The click handler is called by hand once the row is set, as setCharset does for its box.
        f->AllFontsBoxClick();
        // Without an active window there is no focus widget, and the focus checks would fail.
        QVERIFY(QTest::qWaitForWindowActive(f));
    }

    void cleanup()
    {
        // The tooltip belongs to the application, not to the form, so its text could otherwise
        // last into the next row of names().
        QToolTip::hideText();
        m_fixture.reset();
        f = nullptr;
    }

    // A code's row is (code - 32) / 32 and its column (code - 32) % 32, so one row down adds 32.
    // The charset column takes charset codes: 1 is the default, 128 Shift-JIS.
    void keys_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("charset");
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("magnifier");
        QTest::addColumn<QString>("sample");

        const auto S = Qt::ShiftModifier;
        const auto C = Qt::ControlModifier;
        QTest::newRow("right") << 65 << 1 << Keys{{Qt::Key_Right}} << 66 << false << "";
        QTest::newRow("left at the first cell stays") << 32 << 1 << Keys{{Qt::Key_Left}} << 32 << false << "";
        // 63 is row 0, column 31, and 64 is row 1, column 0: left and right walk the codes in
        // order, while up and down keep the column.
        QTest::newRow("right at a row's end goes on to the next row") << 63 << 1 << Keys{{Qt::Key_Right}} << 64 << false << "";
        QTest::newRow("left at a row's start goes back a row") << 64 << 1 << Keys{{Qt::Key_Left}} << 63 << false << "";
        QTest::newRow("right at the last cell stays") << 255 << 1 << Keys{{Qt::Key_Right}} << 255 << false << "";
        QTest::newRow("up on the top row stays") << 40 << 1 << Keys{{Qt::Key_Up}} << 40 << false << "";
        QTest::newRow("down a row, same column") << 40 << 1 << Keys{{Qt::Key_Down}} << 72 << false << "";
        QTest::newRow("down on the bottom row stays") << 230 << 1 << Keys{{Qt::Key_Down}} << 230 << false << "";
        // 70 is row 1, column 6, and that row runs from 64 to 95.
        QTest::newRow("home: the row's start") << 70 << 1 << Keys{{Qt::Key_Home}} << 64 << false << "";
        QTest::newRow("end: the row's end") << 70 << 1 << Keys{{Qt::Key_End}} << 95 << false << "";
        QTest::newRow("ctrl+home: the first cell") << 200 << 1 << Keys{{Qt::Key_Home, C}} << 32 << false << "";
        QTest::newRow("ctrl+end: the last cell") << 40 << 1 << Keys{{Qt::Key_End, C}} << 255 << false << "";
        // Six pages are enough for any page height, since six steps of one row already go from row
        // 0 to row 6. The column stays: 32 + 6 * 32 + 1 = 225.
        QTest::newRow("page down to the bottom row") << 33 << 1
            << Keys{{Qt::Key_PageDown}, {Qt::Key_PageDown}, {Qt::Key_PageDown}, {Qt::Key_PageDown}, {Qt::Key_PageDown}, {Qt::Key_PageDown}}
            << 225 << false << "";
        QTest::newRow("page up to the top row") << 225 << 1
            << Keys{{Qt::Key_PageUp}, {Qt::Key_PageUp}, {Qt::Key_PageUp}, {Qt::Key_PageUp}, {Qt::Key_PageUp}, {Qt::Key_PageUp}}
            << 33 << false << "";
        QTest::newRow("enter picks") << 65 << 1 << Keys{{Qt::Key_Return}} << 65 << false << "A";
        // Keypad keys arrive with the keypad modifier set, which must not count as a modifier that
        // blocks the pick, as Ctrl does below.
        QTest::newRow("keypad enter picks") << 66 << 1 << Keys{{Qt::Key_Enter, Qt::KeypadModifier}} << 66 << false << "B";
        // The second character goes in after the first, so the caret has to follow each pick.
        QTest::newRow("space picks, twice") << 97 << 1 << Keys{{Qt::Key_Space}, {Qt::Key_Space}} << 97 << false << "aa";
        QTest::newRow("move, then pick") << 65 << 1 << Keys{{Qt::Key_Down}, {Qt::Key_Space}} << 97 << false << "a";
        // The cell can be current although it has no character; the sample text must stay empty.
        QTest::newRow("space on a lead byte picks nothing") << 0x81 << 128 << Keys{{Qt::Key_Space}} << 0x81 << false << "";
        QTest::newRow("space on a half-width katakana") << 0xB1 << 128 << Keys{{Qt::Key_Space}} << 0xB1 << false
                                                        << QStringLiteral("\uFF71");
        // There is no release step, so the checks run while the keys are still down.
        QTest::newRow("shift+space held shows the magnifier") << 65 << 1 << Keys{{Qt::Key_Space, S, Key::Press}}
                                                              << 65 << true << "";
        QTest::newRow("shift+space released hides it") << 65 << 1
            << Keys{{Qt::Key_Space, S, Key::Press}, {Qt::Key_Space, S, Key::Release}} << 65 << false << "";
        // Space is still down here, so the release of Shift alone has to end the magnifier.
        QTest::newRow("shift let go first hides it too") << 65 << 1
            << Keys{{Qt::Key_Space, S, Key::Press}, {Qt::Key_Shift, Qt::NoModifier, Key::Release}} << 65 << false << "";
        QTest::newRow("held magnifier follows the arrows") << 65 << 1
            << Keys{{Qt::Key_Space, S, Key::Press}, {Qt::Key_Right, S, Key::Press}} << 66 << true << "";
        QTest::newRow("ctrl+space is no pick") << 65 << 1 << Keys{{Qt::Key_Space, C}} << 65 << false << "";
    }
    void keys()
    {
        QFETCH(int, start);
        QFETCH(int, charset);
        QFETCH(Keys, keys);
        QFETCH(int, current);
        QFETCH(bool, magnifier);
        QFETCH(QString, sample);

        // The charset is set first because it decides what the cells hold; the start cell is
        // chosen last, just before the keys.
        setCharset(std::uint8_t(charset));
        focusTheMap();
        f->CharsPaintBoxSelectCell(start);
        for (const Key &k : keys)
            press(k);
        QCOMPARE(f->FCurrentCode, current);
        QCOMPARE(f->CharPanel->isVisible(), magnifier);
        if (magnifier) {
            // The label is compared with the canvas's own conversion, so the check holds for
            // whichever charset is set.
            QCOMPARE(f->CharLabel->text(), f->CharsPaintBox->canvas().oneCharString(current));
            // Centred over the current cell, as a press on its middle puts it.
            const QPoint cell = f->CharsPaintBox->mapTo(f->MainPanel, cellCentre(current));
            QVERIFY((f->CharPanel->geometry().center() - cell).manhattanLength() <= 2);
        }
        // The edit field and the form's own copy of the text must agree after a pick.
        QCOMPARE(f->SampleTextEdit->text(), sample);
        QCOMPARE(f->FSampleText, sample);
        QCOMPARE(QApplication::focusWidget(), f->CharsPaintBox);   // a pick leaves the focus here
        // A cell the keys moved to is brought into view.
        const QRect cell = f->CharsPaintBox->grid().cellRect(current);
        // Rows that end where they started prove nothing about scrolling, so they are left out.
        if (current != start)
            QVERIFY(f->CharMap->viewport()->rect().contains(
                f->CharsPaintBox->mapTo(f->CharMap->viewport(), cell.center())));
    }

    // Enter picks exactly what a double-click picks: the same text, with the
    // selection replaced and the caret after the character.
    void keyPickIsTheDoubleClickPick()
    {
        focusTheMap();
        // Both runs start from the same text and selection, so the second does not depend on what
        // the first left behind.
        const auto pickBy = [&](bool keyboard) {
            f->SampleTextEdit->setText(QStringLiteral("xyz"));
            f->SampleTextEdit->setSelection(1, 1);   // "y"
            const QPoint at = cellCentre(0xE9);
            if (keyboard) {
                f->CharsPaintBoxSelectCell(0xE9);
                QTest::keyClick(f->CharsPaintBox, Qt::Key_Return);
            } else {
                // As the X server delivers it: a move, then the second press
                // comes as the double-click event.
                const auto send = [&](QEvent::Type type, Qt::MouseButton b, Qt::MouseButtons held) {
                    // The held buttons are those after the event, so a press includes the left
                    // button and a release does not.
                    QMouseEvent e(type, at, f->CharsPaintBox->mapToGlobal(at), b, held, Qt::NoModifier);
                    QApplication::sendEvent(f->CharsPaintBox, &e);
                };
                send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
                send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
                send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
                // A double-click takes the place of the second press, so there is no second
                // MouseButtonPress before it.
                send(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton);
                send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
            }
            return std::make_pair(f->SampleTextEdit->text(), f->SampleTextEdit->cursorPosition());
        };
        const auto byMouse = pickBy(false);
        // The picked character replaces the selected y, and the caret stands after it at 2.
        QCOMPARE(byMouse.first, QStringLiteral("x\u00E9z"));
        QCOMPARE(byMouse.second, 2);
        QCOMPARE(pickBy(true), byMouse);
    }

    // A click makes its cell current and leaves the focus where it was.
    void clickMovesTheCurrentCell()
    {
        // The focus is put in the edit field first, so that a map which takes it on a click would
        // be noticed.
        f->SampleTextEdit->setFocus();
        QTest::mouseClick(f->CharsPaintBox, Qt::LeftButton, {}, cellCentre('M'));
        QCOMPARE(f->FCurrentCode, int('M'));
        QCOMPARE(QApplication::focusWidget(), f->SampleTextEdit);
        // The release has come by now, so no magnifier may be left showing.
        QVERIFY(f->CharPanel->isHidden());
    }

    // The current cell carries a dotted focus rectangle while the map has
    // the focus, and nothing marks it otherwise.
    void focusRectangle()
    {
        f->CharsPaintBoxSelectCell('A');
        const QRect inner = f->CharsPaintBox->grid().focusRect('A');
        // Paints the map anew at each call, so every comparison sees the current focus and cell.
        // Only the top left pixel of the rectangle is read, which is one of its dots.
        const auto corner = [&] { return f->CharsPaintBox->grab().toImage().pixel(inner.topLeft()); };
        QCOMPARE(corner(), qRgb(255, 255, 255));
        focusTheMap();
        QCOMPARE(corner(), qRgb(0, 0, 0));
        const QImage img = f->CharsPaintBox->grab().toImage();
        QCOMPARE(img.pixel(inner.topLeft() + QPoint(1, 0)), qRgb(255, 255, 255));   // dotted
        // A pixel on the right edge, to show that the rectangle goes round and is not just a line
        // along the top.
        QCOMPARE(img.pixel(inner.bottomRight().x(), inner.top() + 2), qRgb(0, 0, 0));
        QTest::keyClick(f->CharsPaintBox, Qt::Key_Right);
        QCOMPARE(f->CharsPaintBox->grab().toImage().pixel(inner.topLeft()), qRgb(255, 255, 255));
        QCOMPARE(f->CharsPaintBox->grab().toImage().pixel(f->CharsPaintBox->grid().focusRect('B').topLeft()),
                 qRgb(0, 0, 0));
    }

    // Each cell says what it is, in the tooltip over it and as its name in
    // the accessible table.
    void names_data()
    {
        QTest::addColumn<int>("charset");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("Default 0x41") << 1 << 0x41 << "0x41: U+0041 LATIN CAPITAL LETTER A";
        QTest::newRow("Default 0x80") << 1 << 0x80 << "0x80: U+20AC EURO SIGN";
        QTest::newRow("Default 0x81, unassigned") << 1 << 0x81 << "0x81: no character";
        QTest::newRow("Cyrillic 0xC0") << 204 << 0xC0 << "0xC0: U+0410 CYRILLIC CAPITAL LETTER A";
        // With a text font the symbol charset leaves the code as the plain letter.
        QTest::newRow("Symbol 0x61, a text font") << 2 << 0x61 << "0x61: U+0061 LATIN SMALL LETTER A";
        QTest::newRow("Shift-JIS 0x81, a lead byte") << 128 << 0x81 << "0x81: no character";
        QTest::newRow("Shift-JIS 0xB1") << 128 << 0xB1 << "0xB1: U+FF71 HALFWIDTH KATAKANA LETTER A";
    }
    void names()
    {
        QFETCH(int, charset);
        QFETCH(int, code);
        QFETCH(QString, name);
        setCharset(std::uint8_t(charset));

        const QPoint at = cellCentre(code);
        // The help event is sent directly, with no wait for the hover delay. It needs the position
        // both in the widget and on the screen.
        QHelpEvent tip(QEvent::ToolTip, at, f->CharsPaintBox->mapToGlobal(at));
        QApplication::sendEvent(f->CharsPaintBox, &tip);
        QCOMPARE(QToolTip::text(), name);

        // Qt owns and caches the interface, so the test must not delete it.
        QAccessibleInterface *map = QAccessible::queryAccessibleInterface(f->CharsPaintBox);
        QAccessibleTableInterface *table = map->tableInterface();
        QVERIFY(table);
        // The table starts at code 32. For 0xC0, which is 192, the index is 160: row 5, column 0.
        const int index = code - 32;
        QAccessibleInterface *cell = table->cellAt(index / 32, index % 32);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), name);
        // Compares pointers: looking a cell up by index and by row and column must give the same
        // object.
        QCOMPARE(map->child(index), cell);
    }

    // The table: 7 x 32 cells in grid order where they are drawn, the
    // current one selected (focused with the map), the pick and the move
    // as cell actions.
    void accessibleTable()
    {
        QAccessibleInterface *map = QAccessible::queryAccessibleInterface(f->CharsPaintBox);
        QCOMPARE(map->role(), QAccessible::Table);
        QAccessibleTableInterface *table = map->tableInterface();
        QCOMPARE(table->rowCount(), 7);
        QCOMPARE(table->columnCount(), 32);
        QCOMPARE(map->childCount(), 224);
        // One past the last row and one past the last column give null, not a cell of a
        // neighbouring row.
        QCOMPARE(table->cellAt(7, 0), nullptr);
        QCOMPARE(table->cellAt(0, 32), nullptr);

        QAccessibleInterface *a = table->cellAt(1, 1);
        QCOMPARE(a->role(), QAccessible::Cell);
        QCOMPARE(a->parent(), map);
        // Row 1, column 1 is child 1 * 32 + 1 = 33, the cell of code 65.
        QCOMPARE(map->indexOfChild(a), 33);
        QAccessibleTableCellInterface *cell = a->tableCellInterface();
        QCOMPARE(cell->rowIndex(), 1);
        QCOMPARE(cell->columnIndex(), 1);
        QCOMPARE(cell->table(), map);
        // Accessible rectangles are in screen coordinates, so the cell's corner is mapped there
        // while its size stays.
        const QRect global(f->CharsPaintBox->mapToGlobal(f->CharsPaintBox->grid().cellRect('A').topLeft()),
                           f->CharsPaintBox->grid().cellRect('A').size());
        QCOMPARE(a->rect(), global);
        QCOMPARE(map->childAt(global.center().x(), global.center().y()), a);

        QVERIFY(!a->state().selected);
        // A new form has code 32 current, which is child 0, and the current cell is the sole
        // selected one.
        QCOMPARE(table->selectedCells(), QList<QAccessibleInterface *>{map->child(0)});
        QAccessibleActionInterface *actions = a->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // The action moves the current cell but does not give the map the keyboard focus, so the
        // cell is selected and not focused until the map gets the focus below.
        actions->doAction(QAccessibleActionInterface::setFocusAction());
        QCOMPARE(f->FCurrentCode, int('A'));
        QVERIFY(a->state().selected && cell->isSelected());
        QVERIFY(!a->state().focused);
        QCOMPARE(map->focusChild(), nullptr);
        focusTheMap();
        QVERIFY(a->state().focused);
        QCOMPARE(map->focusChild(), a);
        QTest::keyClick(f->CharsPaintBox, Qt::Key_Down);
        QCOMPARE(map->focusChild(), table->cellAt(2, 1));

        // The current cell is now code 97, yet A is picked: the action works on its own cell, not
        // on the current one.
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(f->SampleTextEdit->text(), QStringLiteral("A"));
        // The first cell is the space, a real character, so it is added after the A.
        table->cellAt(0, 0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(f->SampleTextEdit->text(), QStringLiteral("A "));
    }
};

int main(int argc, char **argv)
{
    // The application object has to exist before init creates the form's widgets, and it outlives
    // the test object, which is destroyed first.
    Application app(argc, argv);
    TestCharMapKeys t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_charmap_keys.moc"
