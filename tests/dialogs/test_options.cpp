// The Options dialog as the program opens it from the main window.
#include "ModalDriver.h"
#include "support/MainFormFixture.h"

#include "app/FontList.h"
#include "dialogs/OptionsUnit.h"
#include "platform/Application.h"
#include "platform/PaintBox.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <array>
#include <climits>

namespace {

using Sizes = std::array<int, 3>;   // char map, font sample, popup char

Sizes fields(const TMainForm *f)
{
    return {f->FCharMapSize, f->FFontSampleSize, f->FPopupCharSize};
}

void setFields(TMainForm *f, const Sizes &s)
{
    f->FCharMapSize = s[0];
    f->FFontSampleSize = s[1];
    f->FPopupCharSize = s[2];
}

std::array<QLineEdit *, 3> boxes(const TOptionsForm *o)
{
    return {o->FSCharMapEdit, o->FSFontSampleEdit, o->FSPopupCharEdit};
}

QStringList texts(const TOptionsForm *o)
{
    QStringList t;
    for (QLineEdit *e : boxes(o))
        t << e->text();
    return t;
}

// Types text into a box as a user would, replacing what it holds.
void retype(QLineEdit *e, const QString &text)
{
    e->setFocus(Qt::TabFocusReason);
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
    QCOMPARE(e->text(), text);
}

// The panes the spy saw painted, in order. The font list is left out: a
// synchronous repaint also paints whatever else of the window was waiting.
QStringList panes(const QSignalSpy &spy)
{
    QStringList v;
    for (const QList<QVariant> &call : spy)
        if (call.at(0).toString() != QLatin1String("FontList"))
            v << call.at(0).toString();
    return v;
}

// What the views paint from the moment the dialog closes: what the handler
// does after the dialog, not paints the event loop ran while it was open.
struct AfterClose {
    QSignalSpy spy;
    AfterClose(TMainForm *form, QDialog *dialog) : spy(form, &TMainForm::viewRefreshed)
    {
        QObject::connect(dialog, &QDialog::finished, &spy, [this] { spy.clear(); });
    }
};

const QStringList BothViews{QStringLiteral("FontSample"), QStringLiteral("CharMap")};
const Sizes Before{11, 22, 33};

// The main window with the dialog the program creates beside it.
struct Program {
    MainFormFixture form;
    TOptionsForm options;
    Program() { form->OptionsForm = &options; }
};

} // namespace

Q_DECLARE_METATYPE(Sizes)

class TestOptions : public QObject {
    Q_OBJECT

private slots:
    // OK takes each box that parses and leaves the others' sizes, then
    // repaints the font sample pane and then the character map, also when
    // nothing was touched. Rows that type press Return (the default
    // button); the untouched row, typing nothing, clicks OK.
    void okStoresWhatParses_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<Sizes>("stored");
        QTest::newRow("nothing touched") << QStringList() << Before;
        QTest::newRow("letters in one box") << QStringList{"abc", "40", "50"} << Sizes{11, 40, 50};
        QTest::newRow("an empty box") << QStringList{"12", "", "50"} << Sizes{12, 22, 50};
        QTest::newRow("leading blank") << QStringList{" 20", "22", "33"} << Sizes{20, 22, 33};
        QTest::newRow("trailing blank") << QStringList{"20 ", "22", "33"} << Sizes{11, 22, 33};
        QTest::newRow("plus sign") << QStringList{"11", "+12", "33"} << Sizes{11, 12, 33};
        QTest::newRow("dollar hex") << QStringList{"11", "22", "$20"} << Sizes{11, 22, 32};
        QTest::newRow("0x hex") << QStringList{"0x10", "22", "33"} << Sizes{16, 22, 33};
        QTest::newRow("minus before 0x") << QStringList{"-0x10", "22", "33"} << Sizes{11, 22, 33};
        QTest::newRow("one past int32") << QStringList{"11", "2147483648", "33"} << Sizes{11, 22, 33};
        QTest::newRow("int32 minimum") << QStringList{"11", "22", "-2147483648"} << Sizes{11, 22, INT_MIN};
        QTest::newRow("zero and minus five as typed") << QStringList{"0", "-5", "33"} << Sizes{0, -5, 33};
        QTest::newRow("nothing parses") << QStringList{"x", " ", "1.5"} << Before;
    }
    void okStoresWhatParses()
    {
        QFETCH(QStringList, typed);
        QFETCH(Sizes, stored);
        Program p;
        setFields(p.form.form.get(), Before);
        AfterClose after(p.form.form.get(), &p.options);
        QVERIFY(whileModal([&] { p.form->OptionsItem->trigger(); }, [&](QDialog *) {
            QCOMPARE(texts(&p.options), (QStringList{"11", "22", "33"}));
            for (int i = 0; i < typed.size(); ++i)
                retype(boxes(&p.options)[i], typed[i]);
            if (typed.isEmpty())
                QTest::mouseClick(p.options.OkButton, Qt::LeftButton);
            else
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);   // the default button
        }));
        QCOMPARE(p.options.result(), int(QDialog::Accepted));
        QCOMPARE(fields(p.form.form.get()), stored);
        QCOMPARE(panes(after.spy), BothViews);
    }

    // Cancel or Esc after edits changes and repaints nothing, and the next
    // opening shows the fields again, not what was typed.
    void cancelKeepsEverything_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel button") << false;
        QTest::newRow("Esc") << true;
    }
    void cancelKeepsEverything()
    {
        QFETCH(bool, escape);
        Program p;
        setFields(p.form.form.get(), Before);
        AfterClose after(p.form.form.get(), &p.options);
        QVERIFY(whileModal([&] { p.form->OptionsItem->trigger(); }, [&](QDialog *) {
            for (int i = 0; i < 3; ++i)
                retype(boxes(&p.options)[i], QString::number(70 + i));
            if (escape)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            else
                QTest::mouseClick(p.options.CancelButton, Qt::LeftButton);
        }));
        QCOMPARE(p.options.result(), int(QDialog::Rejected));
        QCOMPARE(fields(p.form.form.get()), Before);
        QCOMPARE(after.spy.count(), 0);
        QVERIFY(whileModal([&] { p.form->OptionsItem->trigger(); }, [&](QDialog *) {
            QCOMPARE(texts(&p.options), (QStringList{"11", "22", "33"}));
        }));
    }

    // Each opening fills the boxes with the fields in decimal, and starts
    // in the first box with all of it selected.
    void openingFillsTheBoxes()
    {
        Program p;
        setFields(p.form.form.get(), {-5, INT_MAX, INT_MIN});
        QVERIFY(whileModal([&] { p.form->OptionsItem->trigger(); }, [&](QDialog *d) {
            QCOMPARE(texts(&p.options), (QStringList{"-5", "2147483647", "-2147483648"}));
            QCOMPARE(QApplication::focusWidget(), p.options.FSCharMapEdit);
            QCOMPARE(p.options.FSCharMapEdit->selectedText(), QStringLiteral("-5"));
            // Centred on the screen (to within the frame, which is known
            // only once the window is up).
            const QPoint off = d->frameGeometry().center() - d->screen()->geometry().center();
            QVERIFY2(qAbs(off.x()) <= 3 && qAbs(off.y()) <= 3, qPrintable(QStringLiteral("%1,%2").arg(off.x()).arg(off.y())));
        }));
        // The second opening again starts in the first box, selected.
        QVERIFY(whileModal([&] { p.form->OptionsItem->trigger(); }, [&](QDialog *) {
            QCOMPARE(QApplication::focusWidget(), p.options.FSCharMapEdit);
            QCOMPARE(p.options.FSCharMapEdit->selectedText(), QStringLiteral("-5"));
        }));
    }

    // Tab and Shift+Tab go through the boxes and buttons in order; a box
    // reached so selects its whole text, a box clicked into does not.
    void tabOrderSelectsBoxes()
    {
        Program p;
        setFields(p.form.form.get(), Before);
        QVERIFY(whileModal([&] { p.form->OptionsItem->trigger(); }, [&](QDialog *) {
            TOptionsForm &o = p.options;
            const QList<QWidget *> order{o.FSCharMapEdit, o.FSFontSampleEdit, o.FSPopupCharEdit,
                                         o.OkButton, o.CancelButton, o.HelpButton, o.FSCharMapEdit};
            for (int i = 1; i < order.size(); ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), order[i]);
            }
            for (int i = 0; i < 3; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
                QCOMPARE(QApplication::focusWidget(), order[order.size() - 2 - i]);
            }
            // Back into the last box from the OK button.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), o.FSPopupCharEdit);
            QCOMPARE(o.FSPopupCharEdit->selectedText(), QStringLiteral("33"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(o.FSFontSampleEdit->selectedText(), QStringLiteral("22"));

            QTest::mouseClick(o.FSPopupCharEdit, Qt::LeftButton, {}, QPoint(40, 10));
            QCOMPARE(QApplication::focusWidget(), o.FSPopupCharEdit);
            QCOMPARE(o.FSPopupCharEdit->selectedText(), QString());
        }));
    }

    // The layout: texts, places and sizes; where the font that stands in
    // for the dialog font is wider, the boxes, buttons and the dialog move
    // and grow together so that no label runs under its box.
    void layout()
    {
        TOptionsForm o;
        QCOMPARE(o.windowTitle(), QStringLiteral("Quorvel - Options"));
        const Qt::WindowFlags flags = o.windowFlags();
        QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                           | Qt::WindowContextHelpButtonHint)));
        QVERIFY(flags & Qt::WindowTitleHint);
        QCOMPARE(o.minimumSize(), o.maximumSize());
        QCOMPARE(o.property("helpContext").toInt(), 8);

        const int grow = o.FSCharMapEdit->x() - 172;
        QVERIFY(grow >= 0);
        QCOMPARE(o.size(), QSize(299 + grow, 106));
        const struct { QWidget *w; QRect at; QString text; } controls[] = {
            {o.FSCharMapLabel, {4, 8, 0, 0}, "Font size for 'Char Map' window"},
            {o.FSFontSampleLabel, {4, 32, 0, 0}, "Font size for 'Font Sample' window"},
            {o.FSPopupCharLabel, {4, 56, 0, 0}, "Font size for popup char sample"},
            {o.FSCharMapEdit, {172 + grow, 4, 121, 21}, ""},
            {o.FSFontSampleEdit, {172 + grow, 28, 121, 21}, ""},
            {o.FSPopupCharEdit, {172 + grow, 52, 121, 21}, ""},
            {o.OkButton, {60 + grow, 80, 75, 25}, "OK"},
            {o.CancelButton, {140 + grow, 80, 75, 25}, "Cancel"},
            {o.HelpButton, {220 + grow, 80, 75, 25}, "&Help"},
        };
        for (const auto &c : controls) {
            if (c.at.width())
                QCOMPARE(c.w->geometry(), c.at);
            else
                QCOMPARE(c.w->pos(), c.at.topLeft());
            if (auto *l = qobject_cast<QLabel *>(c.w)) {
                QCOMPARE(l->text(), c.text);
                QVERIFY(l->geometry().right() + 6 < o.FSCharMapEdit->x());
                QCOMPARE(l->width(), l->sizeHint().width());
            } else if (auto *b = qobject_cast<QPushButton *>(c.w)) {
                QCOMPARE(b->text(), c.text);
                QVERIFY(!b->icon().isNull());
            }
            QVERIFY(o.rect().contains(c.w->geometry()));
        }
        QVERIFY(o.OkButton->isDefault());
    }

    // A screen reader names each box by the label beside it.
    void boxesNamedByTheirLabels()
    {
        TOptionsForm o;
        const std::pair<QLineEdit *, QLabel *> boxes[] = {
            {o.FSCharMapEdit, o.FSCharMapLabel},
            {o.FSFontSampleEdit, o.FSFontSampleLabel},
            {o.FSPopupCharEdit, o.FSPopupCharLabel},
        };
        for (const auto &[edit, label] : boxes) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(edit);
            QVERIFY(a);
            QCOMPARE(a->role(), QAccessible::EditableText);
            QCOMPARE(a->text(QAccessible::Name), label->text());
        }
    }

    // The pane sizes reach the views: a bigger map size makes the grid's
    // cells bigger at once.
    void newSizeReachesTheMap()
    {
        Program p;
        const int before = p.form->CharsPaintBox->width();
        QVERIFY(whileModal([&] { p.form->OptionsItem->trigger(); }, [&](QDialog *) {
            retype(p.options.FSCharMapEdit, "24");
            QTest::mouseClick(p.options.OkButton, Qt::LeftButton);
        }));
        QCOMPARE(p.form->FCharMapSize, 24);
        QVERIFY2(p.form->CharsPaintBox->width() > before * 3 / 2,
                 qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(p.form->CharsPaintBox->width())));
    }

    // The values stored by OK are there after a restart, and the dialog
    // opens with them.
    void newValuesSurviveARestart()
    {
        {
            Program p;
            QVERIFY(whileModal([&] { p.form->OptionsItem->trigger(); }, [&](QDialog *) {
                retype(p.options.FSCharMapEdit, "20");
                retype(p.options.FSFontSampleEdit, "-5");
                retype(p.options.FSPopupCharEdit, "0x40");
                QTest::mouseClick(p.options.OkButton, Qt::LeftButton);
            }));
            QCOMPARE(fields(p.form.form.get()), (Sizes{20, -5, 64}));
        }
        // The same settings directory, a new run.
        TMainForm again;
        TOptionsForm options;
        again.OptionsForm = &options;
        QCOMPARE(fields(&again), (Sizes{20, -5, 64}));
        QVERIFY(whileModal([&] { again.OptionsItem->trigger(); }, [&](QDialog *) {
            QCOMPARE(texts(&options), (QStringList{"20", "-5", "64"}));
        }));
    }

    // Any of the three commands opens the same dialog.
    void threeCommandsOpenIt_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("View menu") << "OptionsItem";
        QTest::newRow("character map menu") << "OptionsCMItem";
        QTest::newRow("font sample menu") << "OptionsFSItem";
    }
    void threeCommandsOpenIt()
    {
        QFETCH(QString, item);
        Program p;
        auto *a = p.form->findChild<QAction *>(item);
        QVERIFY(a);
        QDialog *shown = nullptr;
        QVERIFY(whileModal([&] { a->trigger(); }, [&](QDialog *d) { shown = d; }));
        QCOMPARE(shown, &p.options);
    }
};

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestOptions t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_options.moc"
