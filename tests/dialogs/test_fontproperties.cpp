// The Font Properties dialog over the tests' font set: its face list, the
// picked face's text, Copy and Open Containing Folder, and the two ways the
// main window opens it.
#include "ModalDriver.h"
#include "charmap/CharacterGridBox.h"
#include "charmap/CharactersPage.h"
#include "support/MainFormFixture.h"

#include "app/FontList.h"
#include "dialogs/FontPropertiesDialog.h"
#include "platform/Application.h"
#include "platform/OwnerDrawListBox.h"

#include <QAction>
#include <QFileInfo>
#include <QRegularExpression>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

// Only the family and the weight vary between the tests. The size stays at 12, so no test here
// depends on it.
FontSpec family(const QString &name, bool bold = false)
{
    FontSpec s;
    s.family = name;
    s.size = 12;
    s.style.bold = bold;
    return s;
}

// The value of a "Label: value" line of the text; empty when there is none.
QString field(const QString &text, const QString &label)
{
    // The label must open the line, so indented entries under a heading are not matched by their
    // bare name. The first match wins. For "Format: TrueType" and the label "Format", mid(6 + 2)
    // skips the name, the colon and the blank and leaves "TrueType".
    for (const QString &line : text.split('\n'))
        if (line.startsWith(label + ": "))
            return line.mid(label.size() + 2);
    return {};
}

// Compares the whole text of column 0, so "Oblique" does not stop at "Bold Oblique". Returns -1
// when no row matches, which a caller must rule out before using the row.
int rowOf(const QTreeWidget *list, const QString &style)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == style)
            return i;
    return -1;
}

// The files fc-list lists for the family, sorted.
QStringList fcListFiles(const QString &family)
{
    // Asking the command line tool gives a list made independently of the dialog, so the two can
    // be checked against each other.
    QProcess p;
    p.start(QStringLiteral("fc-list"), {":family=" + family, QStringLiteral("file")});
    p.waitForFinished();
    QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // With the file element alone, fc-list ends each path with a colon and a blank. The blank has
    // to be trimmed first, because the pattern removes a colon only at the very end.
    for (QString &s : out)
        s = s.trimmed().remove(QRegularExpression(QStringLiteral(":$")));
    // The order of fc-list carries no meaning here. The caller sorts its own list too, so only the
    // files and how often each occurs are compared.
    out.sort();
    return out;
}

} // namespace

// Most tests build the dialog directly from a FontSpec. The last two go through the main window
// instead, and facesOfFileKinds reads faces without any dialog. A slot ending in _data fills the
// table of rows for the slot of the same name, which Qt Test then runs once per row.
class TestFontProperties : public QObject {
    Q_OBJECT

private slots:
    // Every face fontconfig lists for the family, the one the request
    // resolves to picked first.
    void listsTheFamilysFaces()
    {
        // The bold request is what makes the Bold row the current one in the checks below.
        FontPropertiesDialog d(family("DejaVu Sans", true));
        QStringList files;
        for (const FamilyFace &f : d.faces())
            files << f.file;
        files.sort();
        QCOMPARE(files, fcListFiles("DejaVu Sans"));
        QCOMPARE(d.FaceList->topLevelItemCount(), int(d.faces().size()));
        QCOMPARE(d.FaceList->columnCount(), 4);
        QCOMPARE(d.FaceList->currentItem()->text(0), QStringLiteral("Bold"));
        // The number is on fontconfig's weight scale, where bold is 200, not on the CSS and
        // OpenType scale, where it is 700.
        QCOMPARE(d.FaceList->currentItem()->text(1), QStringLiteral("Bold (200)"));
        QCOMPARE(d.Pages->count(), 2);
        QCOMPARE(d.Pages->tabText(0), QStringLiteral("Properties"));
        QCOMPARE(d.Pages->tabText(1), QStringLiteral("Characters"));
        QVERIFY(d.PropertiesText->isReadOnly());
        // Read-only text can still refuse selection by keyboard, so that flag is checked
        // separately.
        QVERIFY(d.PropertiesText->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    }

    // Picking a face shows its file's fields; those it lacks have no line.
    void pickingAFaceShowsItsFile()
    {
        FontPropertiesDialog d(family("DejaVu Sans"));
        const int row = rowOf(d.FaceList, "Oblique");
        QVERIFY(row >= 0);
        const QTreeWidgetItem *item = d.FaceList->topLevelItem(row);
        // The click below is aimed at the row's rectangle in the viewport, so the row has to be in
        // view first or the click would miss it.
        d.FaceList->scrollToItem(item);
        QTest::mouseClick(d.FaceList->viewport(), Qt::LeftButton, {}, d.FaceList->visualItemRect(item).center());
        const QString text = d.PropertiesText->toPlainText();
        QVERIFY(field(text, "File").endsWith("/DejaVuSans-Oblique.ttf"));
        QCOMPARE(field(text, "Style"), QStringLiteral("Oblique"));
        QCOMPARE(field(text, "Slant"), QStringLiteral("Oblique"));
        QCOMPARE(field(text, "Format"), QStringLiteral("TrueType"));
        QCOMPARE(field(text, "Full name"), QStringLiteral("DejaVu Sans Oblique"));
        QCOMPARE(field(text, "Embedding"), QStringLiteral("Installable"));
        // The row number also indexes faces(), so this check relies on the list and faces() having
        // the same order. The C locale keeps the expected number independent of the user's
        // settings.
        QCOMPARE(field(text, "File size"),
                 QLocale::c().toString(QFileInfo(d.faces()[std::size_t(row)].file).size()) + " bytes");
        QVERIFY(field(text, "Languages (fontconfig)").contains("en"));
        // Keeps only what stands between the Scripts heading and the next line that starts with
        // "Languages", so a "Latin" line elsewhere in the text cannot satisfy the check.
        const QString scripts = text.section(QStringLiteral("\nScripts:\n"), 1).section(QStringLiteral("\nLanguages"), 0, 0);
        // The multiline option lets ^ and $ match at each line. Without it the pattern would have
        // to match the whole section.
        QVERIFY2(QRegularExpression(QStringLiteral("^    Latin: [0-9,]+$"), QRegularExpression::MultilineOption)
                     .match(scripts).hasMatch(), qPrintable(scripts));
        QVERIFY(text.contains("\nLayout features:\n"));
        for (const char *absent : {"Face index", "Variation axes", "Named instances", "Trademark", "Designer"})
            QVERIFY2(!text.contains(QLatin1String(absent)), absent);
        // A field the file lacks must be left out entirely, not shown as a label with nothing
        // after it.
        for (const QString &line : text.split('\n'))
            QVERIFY2(!line.endsWith(": ") && line.trimmed() != ":", qPrintable(line));

        // The keyboard moves to another face.
        d.FaceList->setFocus();
        // Home goes to the top row. The text must differ from the Oblique face's, so this relies
        // on Oblique not being the first row.
        QTest::keyClick(d.FaceList, Qt::Key_Home);
        QVERIFY(d.PropertiesText->toPlainText() != text);
        QCOMPARE(field(d.PropertiesText->toPlainText(), "Style"), d.FaceList->topLevelItem(0)->text(0));
    }

    void copyPutsTheWholeTextOnTheClipboard()
    {
        FontPropertiesDialog d(family("Liberation Serif"));
        // A known text goes in first, so a button that copied nothing would leave "before" and
        // fail the comparison.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::mouseClick(d.CopyButton, Qt::LeftButton);
        const QString copied = QGuiApplication::clipboard()->text();
        QCOMPARE(copied, d.PropertiesText->toPlainText());
        // Comparing with the box alone would also pass if both were empty, so some fields are
        // checked for content.
        QCOMPARE(field(copied, "Family"), QStringLiteral("Liberation Serif"));
        QCOMPARE(field(copied, "Format"), QStringLiteral("TrueType"));
        QVERIFY(!field(copied, "Copyright").isEmpty());
        QVERIFY(!field(copied, "Glyphs").isEmpty());
    }

    void opensTheContainingFolder()
    {
        FontPropertiesDialog d(family("DejaVu Serif"));
        QList<QUrl> opened;
        // Replaced before the click, so the URL is recorded instead of being handed to the
        // desktop. Returning true reports that it was opened.
        d.openUrl = [&](const QUrl &u) { opened << u; return true; };
        QTest::mouseClick(d.OpenFolderButton, Qt::LeftButton);
        // Exactly one URL is expected, that of the folder without the file name. The fonts must be
        // installed at this path.
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile("/usr/share/fonts/truetype/dejavu")});
    }

    // "Default" lists the family it resolves to; a name no face carries and
    // no substitute reaches still opens.
    void defaultListsItsFamily()
    {
        FontPropertiesDialog d(family("Default"));
        QVERIFY(d.FaceList->topLevelItemCount() > 0);
        QVERIFY(!field(d.PropertiesText->toPlainText(), "File").isEmpty());
    }

    // A face of a collection, a variable font's named instance and a file
    // that cannot be read, as the text shows them.
    void facesOfFileKinds_data()
    {
        // Each entry in "lines" must equal a whole line of the text, while each entry in "absent"
        // is a prefix that no line may start with.
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("absent");
        // Face indexes count from 0, so 1 is the second of the collection's two faces.
        QTest::newRow("collection") << "collection.ttc" << 1
                                    << QStringList{"Format: TrueType collection of 2 faces", "Face index: 1",
                                                   "Full name: DejaVu Serif Bold"}
                                    << QStringList{"Named instance", "Error"};
        // The index packs two numbers: the upper 16 bits hold the named instance, counted from 1,
        // and the lower 16 bits the face. 2 << 16 is instance 2 of face 0, the one named Bold.
        QTest::newRow("named instance") << "variable.ttf" << (2 << 16)
                                        << QStringList{"Named instance: Bold", "Variation axes:",
                                                       "    wght (Weight): 100 to 900, default 400",
                                                       "    wdth (Width): 75 to 125, default 100", "Named instances:",
                                                       "    Thin: wght=100, wdth=100",
                                                       "    Bold: wght=700, wdth=100 (QuorvelTestVariable-Bold)",
                                                       "Embedding: Preview & Print, No subsetting",
                                                       "Vendor ID: QRVL", "Designer: A. Designer",
                                                       "Licence: Free to use.", "Code points mapped: 3",
                                                       "    Cyrillic: 1", "    Latin: 2"}
                                        << QStringList{"Face index", "Layout features", "Error"};
        QTest::newRow("missing file") << "no-such-file.ttf" << 0 << QStringList{"Error: The file cannot be read."}
                                      << QStringList{"Format", "File size", "Glyphs"};
    }
    void facesOfFileKinds()
    {
        QFETCH(QString, file);
        QFETCH(int, index);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, absent);
        // Static, so the generated fonts are shared by the rows and made only once. The folder is
        // removed when the program ends.
        static QTemporaryDir kinds;
        if (!QFile::exists(kinds.filePath("variable.ttf"))) {
            QProcess p;
            // Needs Python at this path and QUORVEL_SOURCE_DIR in the environment, from which the
            // script's path is built.
            p.start("/usr/bin/python3", {qEnvironmentVariable("QUORVEL_SOURCE_DIR") + "/tests/fixtures/make-font-kinds.py",
                                         kinds.path()});
            // The exit code means something only once the process has finished, so the wait is
            // tested first.
            QVERIFY(p.waitForFinished(60000) && p.exitCode() == 0);
        }
        // Just the file and the index are filled in, so details such as the instance's name have
        // to come from the font itself.
        FamilyFace face;
        face.file = kinds.filePath(file);
        face.index = index;
        const QStringList text = FaceProperties::read("Kinds", face).text().split('\n');
        // The match covers the indentation and the end of the line, so "    Latin: 2" is not
        // satisfied by "    Latin: 20".
        for (const QString &line : lines)
            QVERIFY2(text.contains(line), qPrintable(line + " in\n" + text.join('\n')));
        // As a prefix, "Named instance" also rules out the heading "Named instances:".
        for (const QString &label : absent)
            for (const QString &line : text)
                QVERIFY2(!line.startsWith(label), qPrintable(line));
    }

    void openedFromTheMainWindow_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("File > Font Properties...") << false;
        QTest::newRow("Alt+Enter in the list") << true;
    }
    void openedFromTheMainWindow()
    {
        QFETCH(bool, byKey);
        MainFormFixture f;
        const int row = int(f->AllFontsBox->items().indexOf(QStringLiteral("Liberation Mono")));
        QVERIFY(row >= 0);
        // The row is selected before the dialog is asked for, since the title and text checked
        // below must be those of Liberation Mono. The focus matters for the key, which is meant
        // for the list.
        f->AllFontsBox->setItemIndex(row);
        f->AllFontsBox->setFocus();
        QCOMPARE(f->FontPropertiesItem->text(), QStringLiteral("&Font Properties..."));
        QCOMPARE(f->ListBoxPropertiesItem->text(), QStringLiteral("&Properties..."));
        QString title, style;
        // The first function opens the dialog and the second works on it while it is open, ending
        // with a click on Close. A QVERIFY that fails inside a lambda leaves only that lambda, so
        // the test still goes on to the checks after it.
        const bool opened = whileModal(
            [&] {
                if (byKey)
                    QTest::keyClick(f->AllFontsBox, Qt::Key_Return, Qt::AltModifier);
                else
                    f->FontPropertiesItem->trigger();
            },
            [&](QDialog *d) {
                auto *p = qobject_cast<FontPropertiesDialog *>(d);
                QVERIFY(p);
                title = p->windowTitle();
                // Despite its name, style receives the Family field, and it is compared with the
                // family name below.
                style = field(p->PropertiesText->toPlainText(), "Family");
                QTest::mouseClick(p->CloseButton, Qt::LeftButton);
            });
        QVERIFY(opened);
        QCOMPARE(title, QStringLiteral("Font Properties - Liberation Mono"));
        QCOMPARE(style, QStringLiteral("Liberation Mono"));
        QVERIFY(!QApplication::activeModalWidget());
    }

    // The second page lists the face's characters; a pick there goes into
    // the sample text as the map's pick does.
    void charactersPagePicksIntoTheSampleText()
    {
        MainFormFixture f;
        const int row = int(f->AllFontsBox->items().indexOf(QStringLiteral("DejaVu Sans")));
        QVERIFY(row >= 0);
        f->AllFontsBox->setItemIndex(row);
        f->SampleTextEdit->setText(QStringLiteral("ab"));
        // Stays 0 if the lambda returns before reaching the page, and the check against 3000 then
        // fails.
        int count = 0;
        const bool opened = whileModal([&] { f->FontPropertiesItem->trigger(); },
                                       [&](QDialog *d) {
                                           auto *p = qobject_cast<FontPropertiesDialog *>(d);
                                           QVERIFY(p);
                                           QCOMPARE(p->Pages->tabText(1), QStringLiteral("Characters"));
                                           // The page is brought to the front before it gets the
                                           // focus, keys and clicks, as a user would reach it.
                                           p->Pages->setCurrentIndex(1);
                                           auto *page = p->findChild<CharactersPage *>(QStringLiteral("CharactersPage"));
                                           QVERIFY(page);
                                           QCOMPARE(p->Pages->currentWidget(), page);
                                           count = page->characters().count();
                                           auto *insert = page->findChild<QPushButton *>(QStringLiteral("insertButton"));
                                           QVERIFY(insert);
                                           page->grid()->setFocus();
                                           // Ctrl+Home goes to the first character of the whole
                                           // grid, which makes the character to be inserted
                                           // predictable.
                                           QTest::keyClick(page->grid(), Qt::Key_Home, Qt::ControlModifier);
                                           QTest::mouseClick(insert, Qt::LeftButton);
                                           QTest::mouseClick(p->CloseButton, Qt::LeftButton);
                                       });
        QVERIFY(opened);
        // DejaVu Sans maps thousands of code points, the first the space.
        QVERIFY2(count > 3000, qPrintable(QString::number(count)));
        // The blank at the end is the picked character: "ab" plus the space gives three
        // characters.
        QCOMPARE(f->SampleTextEdit->text(), QStringLiteral("ab "));
    }
};

// The application object must exist before any widget is created. qExec returns the number of
// failed tests, so the exit code is 0 only when none failed.
int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestFontProperties t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_fontproperties.moc"
