// Font files opened for the run: from the command line's list, the Open
// Font File dialog and a drop; each family joins the list, marked, drawn
// from its file; a file that is no font is named in one error box and
// changes nothing.
#include "support/MainFormFixture.h"
#include "support/RecordingCanvas.h"

#include "app/CommandLine.h"
#include "app/FontList.h"
#include "dialogs/ModalDriver.h"
#include "fontfiles/FileDrop.h"
#include "fontfiles/OpenedFonts.h"
#include "platform/Application.h"
#include "platform/OwnerDrawListBox.h"
#include "text/FontSystem.h"

#include <QAction>
#include <QCollator>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Built at the first call and shared by all callers, so every test sees the same folder.
// QTemporaryDir deletes it with its contents when the static is destroyed at program end.
QTemporaryDir &dir()
{
    static QTemporaryDir d;
    return d;
}

QString file(const QString &name)
{
    return dir().filePath(name);
}

// A static behind a function lets the presenter lambda append without capturing anything, and lets
// init() empty the same list.
QStringList &errors()
{
    static QStringList list;
    return list;
}

// Takes the second space-separated word of the status text as a number: "Found 120 fonts" would
// give 120. A word that is not a number gives 0, so comparing the count before and after an
// opening fails if the wording moves the number.
int foundCount(TMainForm *f)
{
    return f->StatusPanel0->text().section(QLatin1Char(' '), 1, 1).toInt();
}

} // namespace

// One form serves every test, and Qt Test runs the slots in declaration order, so families opened
// by one test are still listed in the next. Checks therefore compare with a count or list taken
// just before the step, not with fixed totals. A new slot belongs before rowShowsTheMark, which
// leaves the list with another canvas.
class TestOpenFontFiles : public QObject {
    Q_OBJECT

    std::unique_ptr<MainFormFixture> m_form;
    // Borrowed from the fixture: valid only after initTestCase has built it and until
    // cleanupTestCase resets it.
    TMainForm *form() const { return m_form->form.get(); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir().isValid());
        QProcess p;
        // The script gets the shared folder as its one argument and must leave there the font
        // files that later tests name. If the interpreter cannot start, waitForFinished returns
        // false and the run stops here instead of failing row by row.
        p.start(QStringLiteral("/usr/bin/python3"),
                {qEnvironmentVariable("QUORVEL_SOURCE_DIR") + "/tests/fontfiles/make-font-files.py", dir().path()});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        QVERIFY(QDir().mkpath(file("a folder.ttf")));
        // Opening a FIFO for reading normally blocks until a writer appears, and none ever does
        // here, so code that opened the file before checking its kind would hang the test.
        QCOMPARE(::mkfifo(QFile::encodeName(file("fifo.ttf")).constData(), 0644), 0);
        // A copy of a good font, so that the missing read permission is the only possible reason
        // for its refusal.
        QVERIFY(QFile::copy(file("OpenedTrueType.ttf"), file("Unreadable.ttf")));
        QVERIFY(QFile::setPermissions(file("Unreadable.ttf"), QFileDevice::WriteOwner));
        // Set before the form is built, so messages are collected from the form's construction
        // onwards.
        Application::errorPresenter = [](const QString &text) { errors().append(text); };
        m_form = std::make_unique<MainFormFixture>();
    }
    void cleanupTestCase()
    {
        // The form goes first, while the presenter is still in place to collect any message from
        // its destruction.
        m_form.reset();
        Application::errorPresenter = nullptr;
    }
    // Qt Test calls this before each test function and again before each data row, so an error
    // count of 1 always means one error from the current row.
    void init() { errors().clear(); }

    void open_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("families");   // none: an error naming the file
        QTest::addColumn<QString>("cause");
        QTest::newRow("TrueType") << "OpenedTrueType.ttf" << QStringList{"Opened TrueType"} << "";
        QTest::newRow("CFF OpenType") << "OpenedCff.otf" << QStringList{"Opened Cff"} << "";
        // One path that adds two rows: the count must grow by 2, and the first family named here
        // must become the current one.
        QTest::newRow("collection of two") << "OpenedPair.ttc" << QStringList{"Opened Pair One", "Opened Pair Two"}
                                           << "";
        // The count must grow by 1, so this row needs a list that does not already hold Nimbus
        // Sans. The same goes for the family in any row added here.
        QTest::newRow("Type 1") << "NimbusSans-Regular.t1" << QStringList{"Nimbus Sans"} << "";
        QTest::newRow("WOFF") << "OpenedWoff.woff" << QStringList{"Opened Woff"} << "";
        QTest::newRow("WOFF2") << "OpenedWoff2.woff2" << QStringList{"Opened Woff Two"} << "";
        QTest::newRow("text named .ttf") << "NotAFont.ttf" << QStringList() << "not a font file";
        QTest::newRow("truncated") << "Truncated.ttf" << QStringList() << "a damaged font file";
        QTest::newRow("folder") << "a folder.ttf" << QStringList() << "a folder, not a font file";
        QTest::newRow("FIFO") << "fifo.ttf" << QStringList() << "not a regular file";
        // Reading this device never reaches an end, so it has to be refused by its kind and not by
        // its content.
        QTest::newRow("device") << "/dev/zero" << QStringList() << "not a regular file";
        QTest::newRow("missing") << "Missing.ttf" << QStringList() << "no such file";
        QTest::newRow("unreadable") << "Unreadable.ttf" << QStringList() << "permission denied";
    }
    void open()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, families);
        QFETCH(QString, cause);
        // The skip ends this row only; the other rows still run as root.
        if (name == "Unreadable.ttf" && ::geteuid() == 0)
            QSKIP("root reads a file whatever its mode: the unreadable row needs an ordinary user");
        const QString path = name.startsWith('/') ? name : file(name);
        TMainForm *f = form();
        const QStringList before = f->AllFontsBox->items();
        const int count = foundCount(f);

        Application::guard([&] { f->openFontFiles({path}); });

        if (families.isEmpty()) {
            QCOMPARE(errors().size(), 1);
            // For Truncated.ttf the whole text is "Cannot open 'Truncated.ttf': a damaged font
            // file." The name is without its folder, and the match is exact, so a change of
            // wording must be made in the table too.
            QCOMPARE(errors().first(), QStringLiteral("Cannot open '%1': %2.").arg(QFileInfo(path).fileName(), cause));
            QCOMPARE(f->AllFontsBox->items(), before);
            return;
        }
        QVERIFY2(errors().isEmpty(), qPrintable(errors().join('\n')));
        QCOMPARE(foundCount(f), count + families.size());
        QCOMPARE(f->AllFontsBox->count(), before.size() + families.size());
        // Sorted in like any other name, marked as not installed, drawn
        // from the file.
        QStringList sorted = f->AllFontsBox->items();
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // Stable, so names the collator holds equal keep the order they have in the list and
        // cannot cause a false mismatch.
        std::stable_sort(sorted.begin(), sorted.end(), collator);
        QCOMPARE(f->AllFontsBox->items(), sorted);
        for (const QString &family : families) {
            QVERIFY2(f->AllFontsBox->items().contains(family), qPrintable(family));
            // The list's items hold the plain family, checked above; the mark exists only in the
            // label, as in "Opened Woff (OpenedWoff.woff)".
            QCOMPARE(OpenedFonts::instance().label(family), QStringLiteral("%1 (%2)").arg(family, QFileInfo(path).fileName()));
            const FontSpec request = FontSpec::sample(family, 12, 1, {});
            // The canonical path is compared because the temporary folder may itself be reached
            // through a symbolic link.
            QCOMPARE(FontSystem::instance().resolve(request).file, QFileInfo(path).canonicalFilePath());
            QVERIFY(FontSystem::instance().sampleWidth(request, 96, u"Sample").value_or(0) > 0);
        }
        // The first becomes the current row, in view.
        QCOMPARE(f->currentFont(), families.first());
        const auto [first, last] = f->AllFontsBox->rowsInView();
        QVERIFY(f->AllFontsBox->itemIndex() >= first && f->AllFontsBox->itemIndex() <= last);
        QCOMPARE(f->StatusPanel1->text(), families.first());
    }

    // A file opened again is listed once; failures among several files
    // share one box, and the good files open all the same.
    void openAgainAndSeveral()
    {
        TMainForm *f = form();
        // Opened here as well, so the count below already includes the family even when this test
        // is run alone.
        Application::guard([&] { f->openFontFiles({file("OpenedTrueType.ttf")}); });
        const int count = f->AllFontsBox->count();
        Application::guard([&] {
            // The good file stands between two bad ones, so a stop at the first failure would
            // show. Its "/./" makes the path text differ from the first opening, so comparing
            // plain strings would not recognise the same file.
            f->openFontFiles({file("NotAFont.ttf"), dir().path() + "/./OpenedTrueType.ttf", file("a folder.ttf")});
        });
        QCOMPARE(f->AllFontsBox->count(), count);
        QCOMPARE(f->AllFontsBox->items().count("Opened TrueType"), 1);
        QCOMPARE(errors().size(), 1);
        const QStringList lines = errors().first().split('\n');
        // One line for each failed file, in the order given; a line break at the end of the
        // message would make this 3.
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith("Cannot open 'NotAFont.ttf'"));
        QVERIFY(lines[1].startsWith("Cannot open 'a folder.ttf'"));
        QCOMPARE(f->currentFont(), QStringLiteral("Opened TrueType"));
    }

    // An installed font's own file opened is its installed row, unmarked,
    // with nothing to install.
    void openInstalledFile()
    {
        TMainForm *f = form();
        const int count = f->AllFontsBox->count();
        // value(0) gives an empty string when there is no such file, so a machine without the font
        // fails at the next line.
        const QString installed = FontSystem::instance().installedFiles("DejaVu Serif").value(0);
        QVERIFY(!installed.isEmpty());
        Application::guard([&] { f->openFontFiles({installed}); });
        QVERIFY(errors().isEmpty());
        QCOMPARE(f->AllFontsBox->count(), count);
        QCOMPARE(f->currentFont(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(OpenedFonts::instance().label("DejaVu Serif"), QStringLiteral("DejaVu Serif"));
        QVERIFY(OpenedFonts::instance().filesOf("DejaVu Serif").isEmpty());
        QVERIFY(!f->InstallFontItem->isEnabled());
    }

    // The dialog picks several files at once, through its own widgets.
    void openDialog()
    {
        TMainForm *f = form();
        QVERIFY(QFile::copy(file("OpenedTrueType.ttf"), file("DialogOne.ttf")) || QFile::exists(file("DialogOne.ttf")));
        // A failed check inside the second lambda returns from that lambda only; the test is still
        // recorded as failed.
        bool seen = whileModal([&] { f->OpenFontFileItem->trigger(); },
                               [&](QDialog *d) {
                                   auto *dialog = qobject_cast<QFileDialog *>(d);
                                   QVERIFY(dialog);
                                   QCOMPARE(dialog->objectName(), QStringLiteral("OpenFontFileDialog"));
                                   QVERIFY(dialog->nameFilters().first().contains("*.woff2"));
                                   dialog->setDirectory(dir().path());
                                   // This is the object name of the line edit in Qt's own file
                                   // dialog, so the lookup finds nothing if a native dialog is
                                   // used.
                                   auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                                   QVERIFY(edit);
                                   // Several names are each put in quotes, and they are looked up
                                   // in the folder set above, so setDirectory must come first.
                                   edit->setText("\"OpenedPair.ttc\" \"OpenedCff.otf\"");
                                   QTest::keyClick(edit, Qt::Key_Return);
                               });
        QVERIFY(seen);
        QVERIFY(errors().isEmpty());
        QCOMPARE(f->currentFont(), QStringLiteral("Opened Pair One"));
        QCOMPARE(f->OpenFontFileItem->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+O")));
    }

    // Local paths and file: URLs dropped on the window open; a drag of
    // anything else is not taken.
    void drop()
    {
        TMainForm *f = form();
        QVERIFY(f->acceptDrops());
        // The events keep only a pointer to the mime data, so each QMimeData must outlive the
        // events built on it.
        QMimeData text;
        text.setText("no file here");
        QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f, &refused);
        QVERIFY(!refused.isAccepted());

        QVERIFY(QFile::copy(file("OpenedWoff.woff"), file("Dropped Woff.woff")));
        QMimeData urls;
        urls.setUrls({QUrl::fromLocalFile(file("Dropped Woff.woff")), QUrl::fromLocalFile(file("NotAFont.ttf"))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f, &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(errors().size(), 1);
        QVERIFY(errors().first().startsWith("Cannot open 'NotAFont.ttf'"));
        QCOMPARE(f->currentFont(), QStringLiteral("Opened Woff"));

        // A file manager's text of file: URLs.
        QMimeData uriText;
        // The trailing line break must not produce a second, empty path: the result is compared
        // with a list of exactly one.
        uriText.setText(QUrl::fromLocalFile(file("OpenedPair.ttc")).toString() + "\r\n");
        QCOMPARE(FileDrop::paths(&uriText), QStringList{file("OpenedPair.ttc")});
        QDragEnterEvent textEnter(QPoint(10, 10), Qt::CopyAction, &uriText, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f, &textEnter);
        QVERIFY(textEnter.isAccepted());
        QDropEvent textDrop(QPointF(10, 10), Qt::CopyAction, &uriText, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f, &textDrop);
        QVERIFY(textDrop.isAccepted());
        QCOMPARE(f->currentFont(), QStringLiteral("Opened Pair One"));
    }

    // The program given files on its command line starts with them (and
    // a bad one named in the box), and lives.
    void commandLine()
    {
        const QByteArray a0 = "quorvel", a1 = "-platform", a2 = "offscreen", a3 = "x.ttf", a4 = "--", a5 = "-y.ttf";
        // The pointers lead into the named byte arrays above, which must stay alive during the
        // call. With a count of 4, the program name is passed over, "x.ttf" is taken, "--" is
        // dropped, and "-y.ttf" after it counts as a file despite its dash.
        const char *argv[] = {a0, a3, a4, a5, nullptr};
        QCOMPARE(CommandLine::files(4, argv), (QStringList{"x.ttf", "-y.ttf"}));
        const char *options[] = {a0, a1, nullptr};
        QCOMPARE(CommandLine::files(2, options), QStringList());

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Set in the child's environment only. The child has to end by itself within the 60
        // seconds below, with code 0.
        env.insert("QUORVEL_BENCH_EXIT_AFTER_PAINT", "1");
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("QUORVEL_BINARY"), {file("OpenedCff.otf"), file("OpenedPair.ttc")});
        QVERIFY(p.waitForFinished(60000));
        // Checked before the code, because an exit code means nothing after a crash.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }

    // The name column shows the mark, the sample column the family drawn
    // in itself. (Last: the list keeps the recording canvas.)
    void rowShowsTheMark()
    {
        TMainForm *f = form();
        Application::guard([&] { f->openFontFiles({file("OpenedPair.ttc")}); });
        // The list takes ownership at the next line; this pointer is only borrowed for reading the
        // record and must not be deleted.
        auto *rec = new RecordingCanvas;
        f->AllFontsBox->replaceCanvas(std::unique_ptr<Canvas>(rec));
        f->AllFontsBox->repaintNow();
        bool marked = false;
        const QList<RecordingCanvas::Op> texts = rec->textOps();
        // Stops one short of the end because each match also reads the text after it: a row draws
        // its name first and its sample next. With no texts at all the loop does not run, and the
        // check on marked fails.
        for (qsizetype k = 0; k + 1 < texts.size(); ++k)
            if (texts[k].text == "Opened Pair Two (OpenedPair.ttc)") {
                marked = true;
                QCOMPARE(texts[k].font.family, FontSpec::interfaceFont().family);
                QCOMPARE(texts[k + 1].text, QStringLiteral("Opened Pair Two"));
                QCOMPARE(texts[k + 1].font.family, QStringLiteral("Opened Pair Two"));
            }
        QVERIFY(marked);
        // The opposite case: an installed family must not carry a file name in brackets.
        for (const RecordingCanvas::Op &op : texts)
            QVERIFY2(!op.text.startsWith("DejaVu Sans (") , qPrintable(op.text));
    }
};

QTEST_MAIN(TestOpenFontFiles)
#include "test_openfontfiles.moc"
