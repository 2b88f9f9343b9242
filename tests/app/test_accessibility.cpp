// The main window as a screen reader and a keyboard meet it: what the
// controls are called, and the keys for the menus.
#include "support/MainFormFixture.h"

#include "app/FontList.h"
#include "platform/Application.h"
#include "platform/FlowToolBar.h"
#include "platform/OwnerDrawListBox.h"
#include "platform/PaintBox.h"

#include <QAccessible>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace {

// Qt owns the interface and hands out the same one for the same object, so callers don't delete it
// and may compare pointers.
QAccessibleInterface *accessible(QObject *o)
{
    return QAccessible::queryAccessibleInterface(o);
}

// Empty when no popup is open, which is what the row expecting no menu compares with.
QString popupName()
{
    QWidget *popup = QApplication::activePopupWidget();
    return popup ? popup->objectName() : QString();
}

} // namespace

// Each test builds its own MainFormFixture, so a changed section width, text or selection does not
// carry over to the next one.
class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after every test function and every data row. Popups can be stacked, so
    // they are closed one by one until none is active; one left open would be reported by
    // popupName in the next row.
    void cleanup()
    {
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }

    void controlsNamed()
    {
        MainFormFixture f;
        QAccessibleInterface *list = accessible(f->AllFontsBox);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Fonts"));

        QCOMPARE(accessible(f->ToolBar)->role(), QAccessible::ToolBar);

        // The header's two sections, where they are drawn.
        QAccessibleInterface *header = accessible(f->HeaderControl);
        QCOMPARE(header->childCount(), 2);
        const QString captions[] = {"Font Name", "Sample"};
        for (int i = 0; i < 2; ++i) {
            QAccessibleInterface *section = header->child(i);
            QCOMPARE(section->role(), QAccessible::ColumnHeader);
            QCOMPARE(section->text(QAccessible::Name), captions[i]);
            QCOMPARE(section->parent(), header);
            QCOMPARE(header->indexOfChild(section), i);
            // Accessible rectangles are in screen coordinates, while section positions count from
            // the header's own left edge, hence the mapToGlobal in the comparison below.
            const QRect r = section->rect();
            QCOMPARE(r.width(), f->HeaderControl->sectionSize(i));
            QCOMPARE(r.left(), f->HeaderControl->mapToGlobal(QPoint(f->HeaderControl->sectionPosition(i), 0)).x());
            // The reverse lookup: the point in the middle of a section must lead back to the very
            // same interface object.
            QCOMPARE(header->childAt(r.center().x(), r.center().y()), section);
        }
        QCOMPARE(header->child(2), nullptr);
        // The sections are asked again after the resize, so their rectangles must follow the live
        // header. With the first one 120 wide, the second has to start at 120.
        f->HeaderControl->resizeSection(0, 120);
        QCOMPARE(header->child(0)->rect().width(), 120);
        QCOMPARE(header->child(1)->rect().left(), f->HeaderControl->mapToGlobal(QPoint(120, 0)).x());
    }

    // The sample pane is read as what it shows: the font's name, or the
    // sample text once there is one.
    void samplePaneNamedByItsText()
    {
        MainFormFixture f;
        // Fetched once and kept through the whole test: the name has to be worked out at each
        // query, not when the interface is made.
        QAccessibleInterface *pane = accessible(f->FontPaintBox);
        QCOMPARE(pane->text(QAccessible::Name), f->currentFont());
        // Without this, an empty name would match an empty current font and the comparison above
        // would prove nothing.
        QVERIFY(!f->currentFont().isEmpty());
        f->SampleTextEdit->setText(QStringLiteral("Quick fox"));
        QCOMPARE(pane->text(QAccessible::Name), QStringLiteral("Quick fox"));
        f->SampleTextEdit->clear();
        // The handler is called by hand after the selection is set, as a click in the list would
        // run it. Row 1 needs at least two fonts in the list.
        f->AllFontsBox->setItemIndex(1);
        f->AllFontsBoxClick();
        QCOMPARE(pane->text(QAccessible::Name), f->AllFontsBox->itemText(1));
    }

    // F10 opens the main menu's first menu; Shift+F10 and the Menu key the
    // focused control's context menu, or an edit box's own.
    void menuKeys_data()
    {
        // The focus column holds an object name that menuKeys looks up in the form; the menu
        // column holds the object name of the popup expected, empty for none.
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("menu");
        QTest::newRow("F10 in the list") << "AllFontsBox" << int(Qt::Key_F10) << 0 << "FileMenu";
        QTest::newRow("F10 in the sample text box") << "SampleTextEdit" << int(Qt::Key_F10) << 0 << "FileMenu";
        QTest::newRow("Shift+F10 in the list") << "AllFontsBox" << int(Qt::Key_F10) << int(Qt::ShiftModifier)
                                               << "ListBoxPopupMenu";
        QTest::newRow("Shift+F10 in the character map") << "CharsPaintBox" << int(Qt::Key_F10) << int(Qt::ShiftModifier)
                                                        << "CharMapMenu";
        QTest::newRow("Menu key in the list") << "AllFontsBox" << int(Qt::Key_Menu) << 0 << "ListBoxPopupMenu";
        // The name Qt itself gives to the standard context menu of a line edit.
        QTest::newRow("Shift+F10 in the sample text box")
            << "SampleTextEdit" << int(Qt::Key_F10) << int(Qt::ShiftModifier) << "qt_edit_menu";
        QTest::newRow("Ctrl+F10 is no menu key") << "AllFontsBox" << int(Qt::Key_F10) << int(Qt::ControlModifier) << "";
    }
    void menuKeys()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, menu);
        MainFormFixture f;
        // Keyboard focus takes effect only in an active window, so the wait comes before setFocus.
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        auto *w = f->findChild<QWidget *>(focus);
        QVERIFY(w);
        w->setFocus();
        QTest::keyClick(w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Lets events still queued by the key press run before the popup is looked up.
        QCoreApplication::processEvents();
        QCOMPARE(popupName(), menu);
    }
};

// Written out instead of using QTEST_MAIN so that the tests run under the program's own
// Application class, which must exist before a fixture creates widgets.
int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestAccessibility t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_accessibility.moc"
