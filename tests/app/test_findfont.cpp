/*
 * Sends key presses to a real main form and checks what the user would then see: the rows of the
 * font list, the status panels, the current font, the focus and the All Fonts command. Each test
 * builds its own form, so a narrowing never carries over to the next. Most tests open the box with
 * openFind(), send text through type(), and compare the rows with the expected lists below. The
 * recurring question is which rows come back when the box closes: those shown when it was opened,
 * those it found, or the full list.
 */
#include "support/MainFormFixture.h"

#include "app/FontList.h"
#include "platform/OwnerDrawListBox.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

// The font list's find box, driven through its edit box, against the
// tests' font set (DejaVu and Liberation).
namespace {

// These lists are compared with items() as they stand, so their order must be the order of the
// rows. The first entry is also where the caret is expected after typing.
const QStringList Serifs{"DejaVu Serif", "DejaVu Serif Condensed", "Liberation Serif"};
// A match may lie anywhere in the name, so "DejaVu Sans Mono" belongs both here and in Monos.
const QStringList Sans{"DejaVu Sans",     "DejaVu Sans Condensed", "DejaVu Sans Light",   "DejaVu Sans Mono",
                       "Droid Sans Fallback", "Liberation Sans",    "Noto Sans Devanagari"};
const QStringList Monos{"DejaVu Sans Mono", "Liberation Mono"};
const QStringList Liberations{"Liberation Mono", "Liberation Sans", "Liberation Serif"};

// Ctrl+F goes to the list, which is given the focus first. The edit box exists even while closed,
// so a non-null result does not show that it opened; callers check that through visibility or
// through the effect of typing.
QLineEdit *openFind(TMainForm *f)
{
    f->AllFontsBox->setFocus();
    QTest::keyClick(f->AllFontsBox, Qt::Key_F, Qt::ControlModifier);
    return f->findChild<QLineEdit *>(QStringLiteral("FindEdit"));
}

// Typed as a keyboard would send it, non-ASCII letters included.
void type(QWidget *w, const QString &text)
{
    // The character travels as the event's text, with no key code to stand for it, because letters
    // such as "ï" or "İ" have none that a plain key click could rely on. One event is sent for
    // each UTF-16 unit.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The status text for a find and for the full list; a list made from selected fonts has its own
// wording, "Selected %1 font(s)".
QString found(int n)
{
    return QStringLiteral("Found %1 font(s)").arg(n);
}

} // namespace

class TestFindFont : public QObject {
    Q_OBJECT

private slots:
    void openAndClose()
    {
        MainFormFixture f;
        QLineEdit *edit = f->findChild<QLineEdit *>(QStringLiteral("FindEdit"));
        QVERIFY(edit);
        // isHidden() reads the box's own state, while isVisible() further down also needs the form
        // itself to be on screen.
        QVERIFY(edit->isHidden());
        QVERIFY(openFind(f.form.get()) == edit);
        QVERIFY(edit->isVisible());
        QVERIFY(edit->hasFocus());
        QVERIFY(!edit->accessibleName().isEmpty());
        // At the top of the list, above its rows.
        QVERIFY(edit->mapTo(f.form.get(), QPoint()).y() < f->AllFontsBox->mapTo(f.form.get(), QPoint()).y());
        // The item keeps its check mark.
        QVERIFY(f->ListBoxChangeItem->isChecked());
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(edit->isHidden());
        QVERIFY(f->AllFontsBox->hasFocus());
    }

    // For the rows that end in Esc or Backspace the shown column is left empty and not used, since
    // typing() then expects the rows from before the find. For "xyzzy" the empty list is the real
    // expectation.
    void typing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("finish");   // Qt key pressed after typing, 0: none
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("caret");
        QTest::addColumn<bool>("open");

        QTest::newRow("part of a name") << "serif" << 0 << Serifs << "DejaVu Serif" << true;
        QTest::newRow("another case") << "SANS" << 0 << Sans << "DejaVu Sans" << true;
        // The blanks are part of the text looked for: "u sans m" runs from the end of "DejaVu" to
        // the start of "Mono".
        QTest::newRow("across a blank") << "u sans m" << 0 << QStringList{"DejaVu Sans Mono"} << "DejaVu Sans Mono"
                                        << true;
        QTest::newRow("an accent") << "Sérïf" << 0 << Serifs << "DejaVu Serif" << true;
        // "İ" lower-cases to an "i" followed by a combining dot, so ignoring case alone would not
        // find "Liberation"; the mark has to be dropped too.
        QTest::newRow("a capital with a mark") << "LİBER" << 0 << Liberations << "Liberation Mono" << true;
        QTest::newRow("no match") << "xyzzy" << 0 << QStringList{} << "" << true;
        // The caret stays on the family it was moved to in the narrowed list.
        QTest::newRow("Esc") << "mono" << int(Qt::Key_Escape) << QStringList{} << "DejaVu Sans Mono" << false;
        QTest::newRow("box emptied") << "mono" << int(Qt::Key_Backspace) << QStringList{} << "DejaVu Sans Mono"
                                     << true;
        QTest::newRow("Enter") << "lib" << int(Qt::Key_Return) << Liberations << "Liberation Mono" << false;
        // With no match Enter does not close the box, so the user is not left with an empty list
        // and no box to correct.
        QTest::newRow("Enter, nothing found") << "xyzzy" << int(Qt::Key_Return) << QStringList{} << "" << true;
    }

    void typing()
    {
        QFETCH(QString, typed);
        QFETCH(int, finish);
        QFETCH(QStringList, shown);
        QFETCH(QString, caret);
        QFETCH(bool, open);

        MainFormFixture f;
        // Taken before the box opens, as the state that Esc or an emptied box must bring back.
        const QStringList all = f->AllFontsBox->items();
        const QString countBefore = f->StatusPanel0->text();
        QLineEdit *edit = openFind(f.form.get());
        QVERIFY(edit);
        type(edit, typed);
        if (finish == Qt::Key_Backspace) {
            // One press per typed character: "mono" takes four, and only the last one empties the
            // box.
            for (int i = 0; i < typed.size(); ++i)
                QTest::keyClick(edit, Qt::Key_Backspace);
            QCOMPARE(edit->text(), QString());
        } else if (finish) {
            QTest::keyClick(edit, Qt::Key(finish));
        }

        // Picks the expectation: "mono" with Esc is checked against all and countBefore, "lib"
        // with Return against shown and "Found 3 font(s)".
        const bool restored = finish == Qt::Key_Escape || finish == Qt::Key_Backspace;
        QCOMPARE(f->AllFontsBox->items(), restored ? all : shown);
        QCOMPARE(f->StatusPanel0->text(), restored ? countBefore : found(shown.size()));
        QCOMPARE(f->currentFont(), caret);
        QCOMPARE(f->StatusPanel1->text(), caret);
        QCOMPARE(edit->isVisible(), open);
        QCOMPARE(edit->hasFocus(), open);
        QCOMPARE(f->AllFontsBox->hasFocus(), !open);
        // Only a kept narrowing leaves All Fonts to undo.
        QCOMPARE(f->AllFontsItem->isEnabled(), finish == Qt::Key_Return && !open);
    }

    void arrowsMoveTheListCaret()
    {
        MainFormFixture f;
        QLineEdit *edit = openFind(f.form.get());
        type(edit, QStringLiteral("serif"));
        QCOMPARE(f->currentFont(), Serifs.at(0));
        // The key goes to the edit box, which must pass the move on to the list without giving up
        // the focus.
        QTest::keyClick(edit, Qt::Key_Down);
        QCOMPARE(f->currentFont(), Serifs.at(1));
        QVERIFY(edit->hasFocus());
        // Narrowing further keeps the caret where it is while its row stays.
        type(edit, QStringLiteral(" c"));
        QCOMPARE(f->AllFontsBox->items(), QStringList{"DejaVu Serif Condensed"});
        QCOMPARE(f->currentFont(), Serifs.at(1));
        QTest::keyClick(edit, Qt::Key_Escape);
        QCOMPARE(f->currentFont(), Serifs.at(1));
        // The caret follows the family, not the row number: the font was row 0 of the narrowed
        // list and has another index in the full one.
        QCOMPARE(f->AllFontsBox->itemIndex(), int(f->AllFontsBox->items().indexOf(Serifs.at(1))));
    }

    void enterThenAllFonts()
    {
        MainFormFixture f;
        const int all = f->AllFontsBox->count();
        QLineEdit *edit = openFind(f.form.get());
        type(edit, QStringLiteral("mono"));
        // The keypad's Enter, a different key code from the Key_Return used in typing(); both must
        // keep the narrowing.
        QTest::keyClick(edit, Qt::Key_Enter);
        QCOMPARE(f->AllFontsBox->items(), Monos);
        QVERIFY(f->AllFontsButton->isEnabled());
        // The box opens again over the narrowed list, and Esc keeps it.
        edit = openFind(f.form.get());
        // The "mono" accepted before must not still be in the box when it opens again.
        QCOMPARE(edit->text(), QString());
        type(edit, QStringLiteral("lib"));
        QCOMPARE(f->AllFontsBox->items(), QStringList{"Liberation Mono"});
        QTest::keyClick(edit, Qt::Key_Escape);
        // Esc goes back one step, to the two rows shown when the box was opened, not to the full
        // list.
        QCOMPARE(f->AllFontsBox->items(), Monos);
        QCOMPARE(f->StatusPanel0->text(), found(2));

        QTest::keyClick(f->AllFontsBox, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(f->AllFontsBox->count(), all);
        QCOMPARE(f->StatusPanel0->text(), found(all));
        QVERIFY(!f->AllFontsItem->isEnabled());
    }

    void escBringsBackASelection()
    {
        MainFormFixture f;
        const QStringList picked{"DejaVu Sans Mono", "Liberation Sans", "Liberation Serif"};
        // Rows are selected by index, so each name is looked up in the current list first.
        for (const QString &name : picked)
            f->AllFontsBox->setSelected(int(f->AllFontsBox->items().indexOf(name)), true);
        f->SelectedFontsItemClick();
        QCOMPARE(f->AllFontsBox->items(), picked);
        QLineEdit *edit = openFind(f.form.get());
        type(edit, QStringLiteral("serif"));
        QCOMPARE(f->AllFontsBox->items(), QStringList{"Liberation Serif"});
        QCOMPARE(f->StatusPanel0->text(), found(1));
        QTest::keyClick(edit, Qt::Key_Escape);
        QCOMPARE(f->AllFontsBox->items(), picked);
        // The wording comes back along with the rows: "Selected 3 font(s)", not "Found 3 font(s)".
        QCOMPARE(f->StatusPanel0->text(), QStringLiteral("Selected 3 font(s)"));
        QCOMPARE(f->currentFont(), QStringLiteral("Liberation Serif"));
    }

    void anotherNarrowingClosesTheBox()
    {
        MainFormFixture f;
        const int all = f->AllFontsBox->count();
        f->AllFontsBox->setSelected(0, true);
        f->SelectedFontsItemClick();
        QLineEdit *edit = openFind(f.form.get());
        type(edit, QStringLiteral("x"));
        // Ctrl+A reaches All Fonts from inside the box.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(edit->isHidden());
        QCOMPARE(f->AllFontsBox->count(), all);
        QCOMPARE(f->StatusPanel0->text(), found(all));
        QVERIFY(f->AllFontsBox->hasFocus());
    }

    // While the box is closed, letters typed in the list only move the caret to a matching family;
    // no row is removed and the box stays hidden.
    void typeAheadWhileClosed()
    {
        MainFormFixture f;
        const int all = f->AllFontsBox->count();
        f->AllFontsBox->setFocus();
        QTest::keyClicks(f->AllFontsBox, QStringLiteral("lib"));
        QCOMPARE(f->currentFont(), QStringLiteral("Liberation Mono"));
        QCOMPARE(f->AllFontsBox->count(), all);
        QVERIFY(f->findChild<QLineEdit *>(QStringLiteral("FindEdit"))->isHidden());
    }
};

// Widgets need an application object, which this macro creates before the tests run.
QTEST_MAIN(TestFindFont)
#include "test_findfont.moc"
