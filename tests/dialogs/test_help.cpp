// Help as the program asks for it: Contents, F1 in every place, the Options
// dialog's Help button, and the viewer's quit at the end of the run.
#include "HelpRequests.h"
#include "ModalDriver.h"
#include "support/MainFormFixture.h"

#include "app/FontList.h"
#include "dialogs/AboutUnit.h"
#include "dialogs/HelpViewer.h"
#include "dialogs/OptionsUnit.h"
#include "platform/Application.h"
#include "platform/FlowToolBar.h"
#include "platform/OwnerDrawListBox.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

namespace {

Requests context(int n)
{
    return {{HelpViewer::Context, QString::number(n)}};
}

// F1 where the keyboard is: the open popup, else the focused control,
// else the active window.
void pressF1()
{
    QWidget *to = QApplication::activePopupWidget();
    if (!to)
        to = QApplication::focusWidget();
    if (!to)
        to = QApplication::activeWindow();
    QVERIFY(to);
    QTest::keyClick(to, Qt::Key_F1);
}

// The main window with the two dialogs the program creates beside it.
struct Program {
    MainFormFixture form;
    TAboutBox about;
    TOptionsForm options;
    QSignalSpy spy;
    Program() : spy(form->helpViewer(), &HelpViewer::requested)
    {
        form->AboutBox = &about;
        form->OptionsForm = &options;
        QVERIFY(QTest::qWaitForWindowActive(form.form.get()));
    }
};

} // namespace

class TestHelp : public QObject {
    Q_OBJECT

private slots:
    // Contents: the contents request, then the jump to "main".
    void contentsShowsMain()
    {
        Program p;
        p.form->ContentsItem->trigger();
        QCOMPARE(requests(p.spy), (Requests{{HelpViewer::Contents, ""}, {HelpViewer::Command, "JumpID(\"\",\"main\")"}}));
        HelpViewer *v = p.form->helpViewer();
        QCOMPARE(v->currentTopic(), QStringLiteral("main"));
        QVERIFY(v->window()->isVisible());
    }

    // With no help file the viewer refuses the contents, so no jump is
    // sent, and says so in its own window.
    void contentsWithoutAFile()
    {
        Program p;
        QTemporaryDir empty;
        HelpViewer *v = p.form->helpViewer();
        v->setHelpFile(v->helpFileName(), {empty.path()});
        p.form->ContentsItem->trigger();
        QCOMPARE(requests(p.spy), (Requests{{HelpViewer::Contents, ""}}));
        QVERIFY(v->window()->isVisible());
        QVERIFY(v->window()->toPlainText().contains("Quorvel.hlp was not found"));
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // F1 asks for the number of the focused control or of the nearest
    // container that has one.
    void f1WalksUpFromTheFocus_data()
    {
        QTest::addColumn<QString>("control");   // "" for the window alone
        QTest::addColumn<int>("number");
        QTest::newRow("sample text box") << "SampleTextEdit" << 3;
        QTest::newRow("size box") << "SampleSizeBox" << 3;
        QTest::newRow("charset box") << "CharsetBox" << 3;
        QTest::newRow("font list") << "AllFontsBox" << 4;
        QTest::newRow("the window alone") << "" << 1;
    }
    void f1WalksUpFromTheFocus()
    {
        QFETCH(QString, control);
        QFETCH(int, number);
        Program p;
        if (control.isEmpty()) {
            if (QWidget *f = QApplication::focusWidget())
                f->clearFocus();
            QCOMPARE(QApplication::focusWidget(), nullptr);
        } else {
            auto *w = p.form->findChild<QWidget *>(control);
            QVERIFY(w);
            w->setFocus(Qt::TabFocusReason);
            QCOMPARE(QApplication::focusWidget(), w);
        }
        pressF1();
        QCOMPARE(requests(p.spy), context(number));
        QVERIFY(!p.form->helpViewer()->currentTopic().isEmpty());
    }

    // With a context menu open, the active window's number; with a menu of
    // the menu bar open, nothing; with a combo box's list open, its box's.
    void f1WithAPopupOpen_data()
    {
        QTest::addColumn<QString>("popup");
        QTest::addColumn<int>("number");   // 0: nothing is asked for
        QTest::newRow("font list's menu") << "ListBoxPopupMenu" << 1;
        QTest::newRow("toolbar's menu") << "ToolBarPopupMenu" << 1;
        QTest::newRow("character map's menu") << "CharMapMenu" << 1;
        QTest::newRow("font sample's menu") << "FontSampleMenu" << 1;
        QTest::newRow("File menu of the menu bar") << "FileMenu" << 0;
        QTest::newRow("size box's list") << "SampleSizeBox" << 3;
    }
    void f1WithAPopupOpen()
    {
        QFETCH(QString, popup);
        QFETCH(int, number);
        Program p;
        p.form->AllFontsBox->setFocus(Qt::TabFocusReason);   // would be 4
        if (popup == "SampleSizeBox") {
            p.form->SampleSizeBox->showPopup();
        } else if (popup == "FileMenu") {
            p.form->menuBar()->setActiveAction(p.form->FileMenu->menuAction());
        } else {
            auto *menu = p.form->findChild<QMenu *>(popup);
            QVERIFY(menu);
            menu->popup(p.form->mapToGlobal(QPoint(50, 50)));
        }
        QTRY_VERIFY(QApplication::activePopupWidget());
        pressF1();
        QCOMPARE(requests(p.spy), number ? context(number) : Requests());
        while (QWidget *w = QApplication::activePopupWidget())
            w->close();
    }

    // Anywhere in the Options dialog F1 asks for 8; so does its Help button,
    // by mouse or by its key, and the dialog stays open.
    void optionsDialogAsksFor8()
    {
        Program p;
        QVERIFY(whileModal([&] { p.form->OptionsItem->trigger(); }, [&](QDialog *d) {
            TOptionsForm &o = p.options;
            for (QWidget *w : std::initializer_list<QWidget *>{o.FSCharMapEdit, o.FSFontSampleEdit, o.FSPopupCharEdit,
                                                              o.OkButton, o.CancelButton, o.HelpButton}) {
                p.spy.clear();
                w->setFocus(Qt::TabFocusReason);
                pressF1();
                QCOMPARE(requests(p.spy), context(8));
            }
            p.spy.clear();
            QTest::mouseClick(o.HelpButton, Qt::LeftButton);
            QCOMPARE(requests(p.spy), context(8));
            QVERIFY(d->isVisible());
            QCOMPARE(p.form->helpViewer()->currentTopic(), QStringLiteral("options"));

            // Back in the dialog, the button's key.
            d->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(d));
            p.spy.clear();
            QTest::keyClick(d->windowHandle(), Qt::Key_H, Qt::AltModifier);
            QTRY_COMPARE(requests(p.spy), context(8));   // the button's animated click
            QVERIFY(d->isVisible());
            QVERIFY(QApplication::activeModalWidget() == d);
        }));
    }

    // The viewer opened from the Options dialog takes input while the
    // dialog is open: it is not blocked as the main window is.
    void viewerIsUsableOverTheOptionsDialog()
    {
        Program p;
        QVERIFY(whileModal([&] { p.form->OptionsItem->trigger(); }, [&](QDialog *) {
            QTest::mouseClick(p.options.HelpButton, Qt::LeftButton);
            QTextBrowser *w = p.form->helpViewer()->window();
            QVERIFY(w && w->isVisible());
            QScrollBar *bar = w->verticalScrollBar();
            QVERIFY(bar->value() > 0);
            // A key through the window system, as a user's would come.
            QTest::keyClick(w->windowHandle(), Qt::Key_Home);
            QTRY_COMPARE(bar->value(), 0);
        }));
    }

    // The About box has no number: F1 there asks for nothing.
    void aboutBoxAsksNothing()
    {
        Program p;
        QVERIFY(whileModal([&] { p.form->AboutItem->trigger(); }, [&](QDialog *) {
            pressF1();
            QCOMPARE(requests(p.spy), Requests());
        }));
    }

    // At the end of the run the viewer is told to quit, whether or not help
    // was opened, and its window goes.
    void quitAtTheEndOfTheRun_data()
    {
        QTest::addColumn<bool>("helpOpened");
        QTest::newRow("help never opened") << false;
        QTest::newRow("help open") << true;
    }
    void quitAtTheEndOfTheRun()
    {
        QFETCH(bool, helpOpened);
        auto p = std::make_unique<Program>();
        if (helpOpened)
            p->form->ContentsItem->trigger();
        QPointer<QTextBrowser> window = p->form->helpViewer()->window();
        QCOMPARE(window.isNull(), !helpOpened);
        Requests seen;
        QObject::connect(p->form->helpViewer(), &HelpViewer::requested,
                         [&](int r, const QString &d) { seen << qMakePair(r, d); });
        // As the program ends: the dialogs first, then the main window.
        p->form->close();
        p->form.form.reset();
        QCOMPARE(seen, (Requests{{HelpViewer::Quit, ""}}));
        QVERIFY(window.isNull());
    }
};

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestHelp t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_help.moc"
