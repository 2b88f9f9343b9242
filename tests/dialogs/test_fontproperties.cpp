// The Font Properties dialog over the tests' font set: its face list, the
// picked face's text, Copy and Open Containing Folder, and the two ways the
// main window opens it.
#include "ModalDriver.h"
#include "support/MainFormFixture.h"

#include "app/FontList.h"
#include "dialogs/FontPropertiesDialog.h"
#include "platform/Application.h"
#include "platform/OwnerDrawListBox.h"

#include <QAction>
#include <QFileInfo>
#include <QRegularExpression>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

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
    for (const QString &line : text.split('\n'))
        if (line.startsWith(label + ": "))
            return line.mid(label.size() + 2);
    return {};
}

int rowOf(const QTreeWidget *list, const QString &style)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == style)
            return i;
    return -1;
}

QStringList fcList(const QString &family, const char *object)
{
    QProcess p;
    p.start(QStringLiteral("fc-list"), {family + ":family=" + family, QString::fromLatin1(object)});
    p.waitForFinished();
    QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    for (QString &s : out)
        s = s.trimmed().remove(QRegularExpression(QStringLiteral("^style=|:$")));
    out.sort();
    return out;
}

} // namespace

class TestFontProperties : public QObject {
    Q_OBJECT

private slots:
    // Every face fontconfig lists for the family, the one the request
    // resolves to picked first.
    void listsTheFamilysFaces()
    {
        FontPropertiesDialog d(family("DejaVu Sans", true));
        QStringList files;
        for (const FamilyFace &f : d.faces())
            files << f.file;
        files.sort();
        QCOMPARE(files, fcList("DejaVu Sans", "file"));
        QCOMPARE(d.FaceList->topLevelItemCount(), int(d.faces().size()));
        QCOMPARE(d.FaceList->columnCount(), 4);
        QCOMPARE(d.FaceList->currentItem()->text(0), QStringLiteral("Bold"));
        QCOMPARE(d.FaceList->currentItem()->text(1), QStringLiteral("Bold (200)"));
        QCOMPARE(d.Pages->count(), 1);
        QCOMPARE(d.Pages->tabText(0), QStringLiteral("Properties"));
        QVERIFY(d.PropertiesText->isReadOnly());
        QVERIFY(d.PropertiesText->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    }

    // Picking a face shows its file's fields; those it lacks have no line.
    void pickingAFaceShowsItsFile()
    {
        FontPropertiesDialog d(family("DejaVu Sans"));
        const int row = rowOf(d.FaceList, "Oblique");
        QVERIFY(row >= 0);
        const QTreeWidgetItem *item = d.FaceList->topLevelItem(row);
        d.FaceList->scrollToItem(item);
        QTest::mouseClick(d.FaceList->viewport(), Qt::LeftButton, {}, d.FaceList->visualItemRect(item).center());
        const QString text = d.PropertiesText->toPlainText();
        QVERIFY(field(text, "File").endsWith("/DejaVuSans-Oblique.ttf"));
        QCOMPARE(field(text, "Style"), QStringLiteral("Oblique"));
        QCOMPARE(field(text, "Slant"), QStringLiteral("Oblique"));
        QCOMPARE(field(text, "Format"), QStringLiteral("TrueType"));
        QCOMPARE(field(text, "Full name"), QStringLiteral("DejaVu Sans Oblique"));
        QCOMPARE(field(text, "Embedding"), QStringLiteral("Installable"));
        QCOMPARE(field(text, "File size"),
                 QLocale::c().toString(QFileInfo(d.faces()[std::size_t(row)].file).size()) + " bytes");
        QVERIFY(field(text, "Languages (fontconfig)").contains("en"));
        const QString scripts = text.section(QStringLiteral("\nScripts:\n"), 1).section(QStringLiteral("\nLanguages"), 0, 0);
        QVERIFY2(QRegularExpression(QStringLiteral("^    Latin: [0-9,]+$"), QRegularExpression::MultilineOption)
                     .match(scripts).hasMatch(), qPrintable(scripts));
        QVERIFY(text.contains("\nLayout features:\n"));
        for (const char *absent : {"Face index", "Variation axes", "Named instances", "Trademark", "Designer"})
            QVERIFY2(!text.contains(QLatin1String(absent)), absent);
        for (const QString &line : text.split('\n'))
            QVERIFY2(!line.endsWith(": ") && line.trimmed() != ":", qPrintable(line));

        // The keyboard moves to another face.
        d.FaceList->setFocus();
        QTest::keyClick(d.FaceList, Qt::Key_Home);
        QVERIFY(d.PropertiesText->toPlainText() != text);
        QCOMPARE(field(d.PropertiesText->toPlainText(), "Style"), d.FaceList->topLevelItem(0)->text(0));
    }

    void copyPutsTheWholeTextOnTheClipboard()
    {
        FontPropertiesDialog d(family("Liberation Serif"));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::mouseClick(d.CopyButton, Qt::LeftButton);
        const QString copied = QGuiApplication::clipboard()->text();
        QCOMPARE(copied, d.PropertiesText->toPlainText());
        QCOMPARE(field(copied, "Family"), QStringLiteral("Liberation Serif"));
        QCOMPARE(field(copied, "Format"), QStringLiteral("TrueType"));
        QVERIFY(!field(copied, "Copyright").isEmpty());
        QVERIFY(!field(copied, "Glyphs").isEmpty());
    }

    void opensTheContainingFolder()
    {
        FontPropertiesDialog d(family("DejaVu Serif"));
        QList<QUrl> opened;
        d.openUrl = [&](const QUrl &u) { opened << u; return true; };
        QTest::mouseClick(d.OpenFolderButton, Qt::LeftButton);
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
        f->AllFontsBox->setItemIndex(row);
        f->AllFontsBox->setFocus();
        QCOMPARE(f->FontPropertiesItem->text(), QStringLiteral("&Font Properties..."));
        QCOMPARE(f->ListBoxPropertiesItem->text(), QStringLiteral("&Properties..."));
        QString title, style;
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
                style = field(p->PropertiesText->toPlainText(), "Family");
                QTest::mouseClick(p->CloseButton, Qt::LeftButton);
            });
        QVERIFY(opened);
        QCOMPARE(title, QStringLiteral("Font Properties - Liberation Mono"));
        QCOMPARE(style, QStringLiteral("Liberation Mono"));
        QVERIFY(!QApplication::activeModalWidget());
    }
};

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestFontProperties t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_fontproperties.moc"
