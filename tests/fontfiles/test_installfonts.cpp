// Installing opened fonts into the user's font folder and removing fonts
// installed there to the trash, with a real fontconfig whose configuration
// reads that folder: XDG_DATA_HOME is a temporary folder of this test.
#include "support/MainFormFixture.h"

#include "app/FontList.h"
#include "fontfiles/FontRemoval.h"
#include "fontfiles/FontTrash.h"
#include "fontfiles/OpenedFonts.h"
#include "platform/Application.h"
#include "platform/OwnerDrawListBox.h"
#include "text/FontSystem.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <sys/resource.h>

namespace {

// One temporary folder for the whole run, made at the first call and deleted when the program
// ends. The fixtures, the fontconfig file and its cache, the data home and the copies the tests
// open all lie in it.
QTemporaryDir &work()
{
    static QTemporaryDir d;
    return d;
}

// The path only. The file exists once initTestCase has run the script that writes the fixtures.
QString fixture(const QString &name)
{
    return work().filePath("fixtures/" + name);
}

// This path goes into XDG_DATA_HOME, so the fonts folder and the Trash folder the tests look into
// are both under it.
QString dataHome()
{
    return work().filePath("data");
}

// No test makes this folder by hand: installCopies has the program make it, and later tests copy
// straight into it.
QString fontFolder()
{
    return dataHome() + "/fonts";
}

// Texts of the errors the program would have shown, gathered by the presenter set in initTestCase.
// init empties the list before each test, so a size of 1 means exactly one error since then.
QStringList &errors()
{
    static QStringList list;
    return list;
}

// A file that cannot be opened reads as empty, so a missing copy differs from a fixture that has
// content.
QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A copy of a fixture under another name in a folder of its own.
QString copyAs(const QString &fixtureName, const QString &folder, const QString &name)
{
    const QString dir = work().filePath(folder);
    QDir().mkpath(dir);
    const QString path = dir + "/" + name;
    // QFile::copy refuses to overwrite, so a file already at the path has to go first.
    QFile::remove(path);
    // An empty string stands for a failed copy.
    return QFile::copy(fixture(fixtureName), path) ? path : QString();
}

// Runs open, answering the modal dialogs that come up one after the other
// with the given steps, in order; a dialog beyond them is rejected. The
// object names of the dialogs seen.
QStringList answering(const std::function<void()> &open, const QList<std::function<void(QDialog *)>> &steps)
{
    // A modal dialog keeps open() from returning, so the answers come from a timer that ticks in
    // the dialog's own event loop. If no dialog comes up, open() simply returns and the list stays
    // empty.
    QStringList seen;
    QDialog *last = nullptr;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // A dialog stays the active one for some ticks, so the one already answered is skipped, as
        // is one that is not on screen yet.
        if (!d || d == last || !d->isVisible())
            return;
        // Noted before the step runs: a step that spins the event loop lets the timer tick again,
        // and the same dialog must not be answered twice.
        last = d;
        seen.append(d->objectName());
        // The name is already appended, so the first dialog makes the size 1 and takes steps[0].
        // With no steps, 1 <= 0 is false and even the first dialog is rejected.
        if (seen.size() <= steps.size())
            steps[seen.size() - 1](d);
        else
            d->reject();
    });
    timer.start();
    open();
    return seen;
}

// A step for answering() that presses the button with this object name. The lambda keeps the bare
// pointer, so the name must outlive it, as a string literal does.
std::function<void(QDialog *)> click(const char *button)
{
    return [button](QDialog *d) {
        auto *b = d->findChild<QAbstractButton *>(QString::fromLatin1(button));
        QVERIFY2(b, button);
        b->click();
    };
}

// A step for a dialog that has only to be closed, where no particular button matters.
std::function<void(QDialog *)> accept()
{
    return [](QDialog *d) { d->accept(); };
}

} // namespace

// The tests share one main window, one font folder and one trash, and Qt Test runs them in the
// order they are declared. Later ones build on earlier ones: the second install needs the file
// from installCopies, and followsTheFolder needs "Opened Pair One" from clashChoices. Moving,
// removing or running one alone changes what the others find.
class TestInstallFonts : public QObject {
    Q_OBJECT

    std::unique_ptr<MainFormFixture> m_form;
    // Valid from the end of initTestCase until cleanupTestCase. The fixture keeps ownership.
    TMainForm *form() const { return m_form->form.get(); }

    // Opens one file through the form, with errors landing in errors(). A failed check in this
    // helper leaves only the helper: the calling test is marked failed but runs on.
    void open(const QString &path)
    {
        Application::guard([&] { form()->openFontFiles({path}); });
        QVERIFY2(errors().isEmpty(), qPrintable(errors().join('\n')));
    }
    // Finds the row by the exact family name, then calls the click handler directly, so that the
    // form treats the row as one the user clicked.
    void select(const QString &family)
    {
        const int row = int(form()->AllFontsBox->items().indexOf(family));
        QVERIFY2(row >= 0, qPrintable(family));
        form()->AllFontsBox->setItemIndex(row);
        form()->AllFontsBoxClick();
    }
    // Hidden and system entries count too, so a half-written file under a dot name would show up.
    // The list is sorted by name, which puts "Twin-2.otf" before "Twin.otf", and is empty while
    // the folder does not exist.
    QStringList folderFiles() const
    {
        return QDir(fontFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

private slots:
    // The order matters: the fixtures and the configuration are written first, then the
    // environment is set, and the main window comes last, so that it starts with these fonts and
    // folders.
    void initTestCase()
    {
        QVERIFY(work().isValid());
        QProcess p;
        // The script is found through QUORVEL_SOURCE_DIR, which has to be set in the environment
        // of the test run.
        p.start(QStringLiteral("/usr/bin/python3"), {qEnvironmentVariable("QUORVEL_SOURCE_DIR")
                                                         + "/tests/fontfiles/make-font-files.py",
                                                     work().filePath("fixtures")});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        // fontconfig reads the tests' installed fonts and the user's font
        // folder, which does not exist yet.
        QFile conf(work().filePath("fonts.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        // The first folder supplies the DejaVu families that stand for system fonts in the later
        // tests. The cache is kept in the temporary folder too, apart from the user's own.
        conf.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
                   "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                   "  <dir>" + QFile::encodeName(fontFolder()) + "</dir>\n"
                   "  <cachedir>" + QFile::encodeName(work().filePath("cache")) + "</cachedir>\n</fontconfig>\n");
        // Closing writes out what is still buffered, before fontconfig is pointed at the file.
        conf.close();
        qputenv("FONTCONFIG_FILE", QFile::encodeName(conf.fileName()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome()));
        // Errors are collected instead of shown, so none of them waits for a user.
        Application::errorPresenter = [](const QString &text) { errors().append(text); };
        m_form = std::make_unique<MainFormFixture>();
    }
    void cleanupTestCase()
    {
        // The window goes while the presenter is still in place, so an error during its teardown
        // is still collected.
        m_form.reset();
        Application::errorPresenter = nullptr;
    }
    void init() { errors().clear(); }

    // The opened file is copied into the folder, made there by the copy,
    // and its row becomes an installed one at once.
    void installCopies()
    {
        TMainForm *f = form();
        const QString source = fixture("OpenedTrueType.ttf");
        open(source);
        QCOMPARE(f->currentFont(), QStringLiteral("Opened TrueType"));
        QVERIFY(f->InstallFontItem->isEnabled());
        QVERIFY(!f->RemoveFontItem->isEnabled());
        QVERIFY2(f->RemoveFontItem->statusTip().contains("opened from a file"), qPrintable(f->RemoveFontItem->statusTip()));
        // Counted with the opened row already in the list: installing has to turn that row into an
        // installed one, not add a second.
        const int count = f->AllFontsBox->count();

        // With no steps, any dialog would be rejected and named in seen. A first install has
        // nothing to ask.
        const QStringList seen = answering([&] { f->InstallFontItem->trigger(); }, {});
        QVERIFY2(seen.isEmpty(), qPrintable(seen.join(',')));
        QVERIFY2(errors().isEmpty(), qPrintable(errors().join('\n')));
        QCOMPARE(folderFiles(), QStringList{"OpenedTrueType.ttf"});
        QCOMPARE(bytes(fontFolder() + "/OpenedTrueType.ttf"), bytes(source));
        // Compared as a canonical path, so a symbolic link on the way to the temporary folder
        // makes no difference.
        QCOMPARE(FontSystem::instance().installedFiles("Opened TrueType"),
                 QStringList{QFileInfo(fontFolder() + "/OpenedTrueType.ttf").canonicalFilePath()});
        QCOMPARE(OpenedFonts::instance().label("Opened TrueType"), QStringLiteral("Opened TrueType"));
        QCOMPARE(f->AllFontsBox->count(), count);
        QCOMPARE(f->currentFont(), QStringLiteral("Opened TrueType"));
        QVERIFY(!f->InstallFontItem->isEnabled());
        QVERIFY(f->RemoveFontItem->isEnabled());
    }

    // The same file again: said to be installed already (the family is),
    // then found there with the same bytes; nothing is copied.
    void installSameBytesAgain()
    {
        TMainForm *f = form();
        // Same name and same bytes, but from another folder, so the form has a newly opened file
        // to install although the family is there already.
        const QString again = copyAs("OpenedTrueType.ttf", "again", "OpenedTrueType.ttf");
        open(again);
        QCOMPARE(f->currentFont(), QStringLiteral("Opened TrueType"));
        QVERIFY(f->InstallFontItem->isEnabled());
        // The first dialog is about the family and needs its Install button; the second only
        // reports, so closing it is enough.
        const QStringList seen = answering([&] { f->InstallFontItem->trigger(); },
                                           {click("InstallButton"), accept()});
        QCOMPARE(seen, (QStringList{"InstallAlongsideBox", "AlreadyInstalledBox"}));
        QCOMPARE(folderFiles(), QStringList{"OpenedTrueType.ttf"});
        QVERIFY(errors().isEmpty());
    }

    // Other bytes under the same name: Cancel changes nothing, Keep Both
    // installs under a new name, Replace puts the new bytes in place (and
    // the family of the old ones goes).
    void clashChoices()
    {
        TMainForm *f = form();
        // Three fixtures of different families are each copied as Twin.otf into separate folders,
        // so the clash is purely one of file names.
        open(copyAs("OpenedCff.otf", "one", "Twin.otf"));
        QVERIFY(answering([&] { f->InstallFontItem->trigger(); }, {}).isEmpty());
        QCOMPARE(bytes(fontFolder() + "/Twin.otf"), bytes(fixture("OpenedCff.otf")));

        open(copyAs("OpenedPair.ttc", "two", "Twin.otf"));
        QCOMPARE(f->currentFont(), QStringLiteral("Opened Pair One"));
        QCOMPARE(answering([&] { f->InstallFontItem->trigger(); }, {click("CancelButton")}),
                 QStringList{"InstallClashBox"});
        QCOMPARE(bytes(fontFolder() + "/Twin.otf"), bytes(fixture("OpenedCff.otf")));
        // After Cancel the font is still only an opened one, so the same command can be run again
        // below with another answer.
        QVERIFY(OpenedFonts::instance().isOpenedOnly("Opened Pair One"));

        QCOMPARE(answering([&] { f->InstallFontItem->trigger(); }, {click("KeepBothButton")}),
                 QStringList{"InstallClashBox"});
        // The number goes before the extension, and the file that was there first keeps its name.
        QCOMPARE(bytes(fontFolder() + "/Twin-2.otf"), bytes(fixture("OpenedPair.ttc")));
        QCOMPARE(bytes(fontFolder() + "/Twin.otf"), bytes(fixture("OpenedCff.otf")));
        // The collection holds two families in one file. Installing it from the row of the first
        // must turn the second into an installed one as well.
        QVERIFY(!OpenedFonts::instance().isOpenedOnly("Opened Pair Two"));
        QVERIFY(!FontSystem::instance().installedFiles("Opened Pair Two").isEmpty());

        open(copyAs("OpenedWoff.woff", "three", "Twin.otf"));
        QCOMPARE(f->currentFont(), QStringLiteral("Opened Woff"));
        QCOMPARE(answering([&] { f->InstallFontItem->trigger(); }, {click("ReplaceButton")}),
                 QStringList{"InstallClashBox"});
        QCOMPARE(bytes(fontFolder() + "/Twin.otf"), bytes(fixture("OpenedWoff.woff")));
        // Twin.otf was the only installed file with this family, so overwriting it takes the row
        // away. followsTheFolder relies on that when it waits for "Opened Cff" to appear.
        QVERIFY(!f->AllFontsBox->items().contains("Opened Cff"));
        QCOMPARE(f->currentFont(), QStringLiteral("Opened Woff"));
        QCOMPARE(folderFiles(), (QStringList{"OpenedTrueType.ttf", "Twin-2.otf", "Twin.otf"}));
        QVERIFY(errors().isEmpty());
    }

    // A font folder that cannot be made (a file stands in its place: a
    // read-only folder does not stop root) and a copy that outgrows the
    // file size limit (a full disk, as write() meets it): an error box
    // naming the file, nothing left behind, the row still an opened one.
    void failedCopies()
    {
        TMainForm *f = form();
        open(fixture("OpenedWoff2.woff2"));
        QCOMPARE(f->currentFont(), QStringLiteral("Opened Woff Two"));

        const QString blocked = work().filePath("blocked");
        QVERIFY(QDir().mkpath(blocked));
        QFile stand(blocked + "/fonts");
        QVERIFY(stand.open(QIODevice::WriteOnly));
        stand.close();
        // The variable points to the blocked folder only while the command runs. It is put back
        // before the checks, because a failing check leaves the test at once and would leave later
        // tests with the wrong folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(blocked));
        f->InstallFontItem->trigger();
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome()));
        QCOMPARE(errors().size(), 1);
        QVERIFY2(errors().first().startsWith("Cannot install 'OpenedWoff2.woff2': cannot make the folder"),
                 qPrintable(errors().first()));
        QCOMPARE(QFileInfo(blocked + "/fonts").size(), 0);

        // The second half expects exactly one error of its own.
        errors().clear();
        const QStringList before = folderFiles();
        rlimit old{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        // A write past the limit raises SIGXFSZ, which by default ends the process. Ignored, it
        // lets write() fail with an error the program can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        // Only the soft limit is lowered, since a process may raise that again up to the hard one.
        // The 4096 bytes must stay below the size of the fixture, so that the copy starts and then
        // breaks off.
        small.rlim_cur = 4096;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        f->InstallFontItem->trigger();
        ::setrlimit(RLIMIT_FSIZE, &old);
        // Limit and handler are restored before any check, as the limit holds for every file this
        // process writes.
        std::signal(SIGXFSZ, oldHandler);
        QCOMPARE(errors().size(), 1);
        QVERIFY2(errors().first().startsWith("Cannot install 'OpenedWoff2.woff2': the disk is full"),
                 qPrintable(errors().first()));
        // Hidden files are listed too, so a partial copy under a temporary name would be noticed.
        QCOMPARE(folderFiles(), before);
        QVERIFY(OpenedFonts::instance().isOpenedOnly("Opened Woff Two"));
        QVERIFY(f->InstallFontItem->isEnabled());
    }

    // A font put in the folder from outside is listed at Update Fonts;
    // removed, its file goes to the trash with its .trashinfo and its row
    // goes.
    void removeToTrash()
    {
        TMainForm *f = form();
        // The blanks and the non-ASCII letter are there for the percent-encoding checked below.
        const QString name = QStringLiteral("Trash Me \u00fc.ttf");
        QVERIFY(QFile::copy(fixture("OpenedTrueType.ttf"), fontFolder() + "/" + name));
        // A family of its own: "Opened TrueType" is installed twice now.
        f->UpdateFontsItem->trigger();
        // One file comes from installCopies, the other was just copied in. Both belong to one
        // family and so to one row.
        QCOMPARE(FontSystem::instance().installedFiles("Opened TrueType").size(), 2);
        select("Opened TrueType");
        QVERIFY(f->RemoveFontItem->isEnabled());
        const int count = f->AllFontsBox->count();

        QCOMPARE(answering([&] { f->RemoveFontItem->trigger(); }, {click("CancelButton")}),
                 QStringList{"RemoveFontBox"});
        QVERIFY(QFile::exists(fontFolder() + "/" + name));

        // DeletionDate holds whole seconds only. A removal begun at 10:00:05.6 and done at
        // 10:00:05.7 is written as 10:00:05, which is before the start; taking off a second gives
        // 10:00:04.6, and the comparison holds.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        // A single confirmation covers both files of the family.
        QCOMPARE(answering([&] { f->RemoveFontItem->trigger(); }, {click("RemoveButton")}),
                 QStringList{"RemoveFontBox"});
        QVERIFY2(errors().isEmpty(), qPrintable(errors().join('\n')));
        QVERIFY(!QFile::exists(fontFolder() + "/" + name));
        QVERIFY(!QFile::exists(fontFolder() + "/OpenedTrueType.ttf"));
        QCOMPARE(bytes(dataHome() + "/Trash/files/" + name), bytes(fixture("OpenedTrueType.ttf")));
        const QString info = QString::fromUtf8(bytes(dataHome() + "/Trash/info/" + name + ".trashinfo"));
        const QStringList lines = info.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("[Trash Info]"));
        // The file itself is gone by now and has no canonical path any more, so the path is built
        // from that of its folder. Slashes are left unencoded.
        QCOMPARE(lines[1], "Path=" + QString::fromLatin1(QUrl::toPercentEncoding(
                               QFileInfo(fontFolder()).canonicalFilePath() + "/" + name, "/")));
        // The expected text spelled out: a blank becomes %20, and the letter's two UTF-8 bytes
        // become %C3%BC.
        QVERIFY(lines[1].contains("Trash%20Me%20%C3%BC.ttf"));
        QVERIFY(lines[2].startsWith("DeletionDate="));
        // "DeletionDate=" is 13 characters long, so the time starts at index 13.
        const QDateTime when = QDateTime::fromString(lines[2].mid(13), "yyyy-MM-ddThh:mm:ss");
        QVERIFY(when.isValid() && when >= before && when <= QDateTime::currentDateTime());
        QVERIFY(QFile::exists(dataHome() + "/Trash/files/OpenedTrueType.ttf"));
        QVERIFY(QFile::exists(dataHome() + "/Trash/info/OpenedTrueType.ttf.trashinfo"));
        // Two files went, but they shared one row, so the list is shorter by one.
        QCOMPARE(f->AllFontsBox->count(), count - 1);
        QVERIFY(!f->AllFontsBox->items().contains("Opened TrueType"));
        QVERIFY(FontSystem::instance().installedFiles("Opened TrueType").isEmpty());
    }

    // Files of the same name trashed one after the other keep both, each
    // with the info of where it came from.
    void trashNamesKeptApart()
    {
        const QString one = copyAs("OpenedTrueType.ttf", "trash-one", "Same.ttf");
        const QString two = copyAs("OpenedCff.otf", "trash-two", "Same.ttf");
        // A fixed time lets the whole .trashinfo be compared byte for byte below.
        const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
        Application::guard([&] {
            QCOMPARE(FontTrash::put(one, when), QStringLiteral("Same.ttf"));
            // put returns the name used in the trash. As "Same.ttf" is taken, the number goes in
            // before the extension, and the info file follows the new name.
            QCOMPARE(FontTrash::put(two, when), QStringLiteral("Same.2.ttf"));
        });
        QVERIFY(errors().isEmpty());
        QVERIFY(!QFile::exists(one) && !QFile::exists(two));
        const QString trash = dataHome() + "/Trash/";
        QCOMPARE(bytes(trash + "files/Same.ttf"), bytes(fixture("OpenedTrueType.ttf")));
        QCOMPARE(bytes(trash + "files/Same.2.ttf"), bytes(fixture("OpenedCff.otf")));
        QCOMPARE(bytes(trash + "info/Same.2.ttf.trashinfo"),
                 "[Trash Info]\nPath=" + QUrl::toPercentEncoding(two, "/") + "\nDeletionDate=2026-03-04T05:06:07\n");
        QVERIFY(bytes(trash + "info/Same.ttf.trashinfo").contains("Path=" + QUrl::toPercentEncoding(one, "/") + "\n"));
    }

    // System fonts and opened files are not removed: the command is off and
    // says why, and called all the same it changes nothing.
    void systemFontRefused()
    {
        TMainForm *f = form();
        select("DejaVu Sans");
        QVERIFY(!f->RemoveFontItem->isEnabled());
        QVERIFY2(f->RemoveFontItem->statusTip().contains("system font"), qPrintable(f->RemoveFontItem->statusTip()));
        QVERIFY(!f->InstallFontItem->isEnabled());
        QVERIFY(!f->InstallFontItem->statusTip().isEmpty());
        // Taken before the attempt, so the files can be looked for afterwards.
        const QStringList files = FontSystem::instance().installedFiles("DejaVu Sans");
        QVERIFY(!files.isEmpty());
        Application::guard([] {
            // Agrees to every question, so a refusal can only come from the removal itself and not
            // from an answer.
            struct Yes : FontQuestions {
                bool installAlongside(const QString &, const QStringList &) override { return true; }
                Clash clash(const QString &) override { return Clash::Replace; }
                void alreadyInstalled(const QString &) override {}
                bool confirmRemoval(const QString &, const QStringList &) override { return true; }
            } yes;
            // Called directly, past the disabled menu command.
            FontRemoval::remove("DejaVu Sans", yes);
        });
        QCOMPARE(errors().size(), 1);
        QVERIFY(errors().first().contains("system font"));
        for (const QString &file : files)
            QVERIFY(QFile::exists(file));
    }

    // Fonts copied into and deleted from a folder fontconfig reads, while
    // the program runs: a list showing all fonts follows within seconds,
    // its caret and selection kept; a list showing a selection stays.
    void followsTheFolder()
    {
        TMainForm *f = form();
        const QString live = fontFolder() + "/Live.otf";
        // The caret goes on one family and the selection, below, on two others, so that each is
        // seen to be kept for itself.
        select("DejaVu Serif");
        const int sans = int(f->AllFontsBox->items().indexOf("DejaVu Sans"));
        const int pair = int(f->AllFontsBox->items().indexOf("Opened Pair One"));
        QVERIFY(sans >= 0 && pair >= 0);
        f->AllFontsBox->setSelected(sans, true);
        f->AllFontsBox->setSelected(pair, true);
        const int count = f->AllFontsBox->count();
        f->AllFontsBox->setTopIndex(2);
        QCOMPARE(f->AllFontsBox->topIndex(), 2);
        // The first visible row is remembered by its text, since a font added or removed can shift
        // row numbers.
        const QString top = f->AllFontsBox->itemText(2);
        QCOMPARE(f->StatusPanel0->text(), QStringLiteral("Found %1 font(s)").arg(count));

        QVERIFY(QFile::copy(fixture("OpenedCff.otf"), live));
        // Nothing here asks for an update. The macro keeps the event loop running while it waits,
        // which lets the program notice the folder's change by itself, and gives up after five
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(f->AllFontsBox->items().contains("Opened Cff"), 5000);
        QCOMPARE(f->StatusPanel0->text(), QStringLiteral("Found %1 font(s)").arg(count + 1));
        QCOMPARE(f->currentFont(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(f->AllFontsBox->itemText(f->AllFontsBox->topIndex()), top);
        // Gives the selected families by name, so the comparison holds even when their rows have
        // moved.
        const auto selected = [f] {
            QStringList s;
            for (int i = 0; i < f->AllFontsBox->count(); ++i)
                if (f->AllFontsBox->isSelected(i))
                    s.append(f->AllFontsBox->itemText(i));
            return s;
        };
        QCOMPARE(selected(), (QStringList{"DejaVu Sans", "Opened Pair One"}));
        QVERIFY(!OpenedFonts::instance().isOpenedOnly("Opened Cff"));

        QVERIFY(QFile::remove(live));
        QTRY_VERIFY_WITH_TIMEOUT(!f->AllFontsBox->items().contains("Opened Cff"), 5000);
        QCOMPARE(f->AllFontsBox->count(), count);
        QCOMPARE(f->currentFont(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(selected(), (QStringList{"DejaVu Sans", "Opened Pair One"}));

        // From here the list shows only the two selected families, and a new font must not join
        // them.
        f->SelectedFontsItemClick();
        QCOMPARE(f->AllFontsBox->items(), (QStringList{"DejaVu Sans", "Opened Pair One"}));
        QVERIFY(QFile::copy(fixture("OpenedCff.otf"), live));
        // The list is meant to stay as it is, so the wait watches FontSystem instead. Once that
        // knows the font, an unchanged list means something.
        QTRY_VERIFY_WITH_TIMEOUT(!FontSystem::instance().installedFiles("Opened Cff").isEmpty(), 5000);
        QCOMPARE(f->AllFontsBox->items(), (QStringList{"DejaVu Sans", "Opened Pair One"}));
        QCOMPARE(f->StatusPanel0->text(), QStringLiteral("Selected 2 font(s)"));
        // Back to all fonts, the one that arrived meanwhile is there. Live.otf stays in the
        // folder, so a test added after this one would find "Opened Cff" installed.
        f->AllFontsItemClick();
        QVERIFY(f->AllFontsBox->items().contains("Opened Cff"));
        QVERIFY(errors().isEmpty());
    }
};

// Supplies main() with a QApplication, which the window and its dialogs need, and runs the slots
// in order.
QTEST_MAIN(TestInstallFonts)
#include "test_installfonts.moc"
