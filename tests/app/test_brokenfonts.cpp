// Broken font files installed beside good ones: every view that draws or
// measures a font meets each of them, and nothing crashes or hangs.
#include "support/MainFormFixture.h"

#include "app/FontList.h"
#include "platform/Application.h"
#include "platform/OwnerDrawListBox.h"
#include "platform/FontSystem.h"
#include "platform/PaintBox.h"
#include "printing/FontPrinting.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

namespace {

QTemporaryDir *fontDir()
{
    static QTemporaryDir dir;
    return &dir;
}

// Makes the damaged fonts and points fontconfig at them; false on failure.
bool installBrokenFonts()
{
    const QString script = qEnvironmentVariable("QUORVEL_SOURCE_DIR") + "/tests/fixtures/make-broken-fonts.py";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {script, fontDir()->path()});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("%s", p.readAllStandardError().constData());
        return false;
    }
    qputenv("FONTCONFIG_FILE", QFile::encodeName(fontDir()->filePath(QStringLiteral("fonts.conf"))));
    return true;
}

} // namespace

class TestBrokenFonts : public QObject {
    Q_OBJECT
private slots:
    void theyAreListed()
    {
        const QStringList families = FontSystem::instance().installedFamilies();
        // fontconfig refuses some damage outright; what it lists, we meet.
        QVERIFY2(families.filter(QStringLiteral("Broken")).size() >= 5, qPrintable(families.join(", ")));
    }

    void everyViewDrawsThem_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("bold");
        QTest::newRow("12 pt") << "12" << false;
        QTest::newRow("1 pt bold") << "1" << true;
        QTest::newRow("400 pt") << "400" << false;
    }
    void everyViewDrawsThem()
    {
        QFETCH(QString, size);
        QFETCH(bool, bold);
        MainFormFixture f;
        f->SampleTextEdit->setText(QStringLiteral("Hamburgefonstiv \u00e9\u0416"));
        f->SampleSizeBox->setEditText(size);
        if (bold)
            f->BoldItem->trigger();
        for (int row = 0; row < f->AllFontsBox->count(); ++row) {
            f->AllFontsBox->setItemIndex(row);
            f->AllFontsBox->setTopIndex(row);
            f->AllFontsBoxClick();                      // the sample pane and the map
            f->AllFontsBox->repaintNow();
            QTest::mousePress(f->CharsPaintBox, Qt::LeftButton, {}, QPoint(30, 30));   // magnifier
            QTest::mouseMove(f->CharsPaintBox, QPoint(200, 60));
            QTest::mouseRelease(f->CharsPaintBox, Qt::LeftButton, {}, QPoint(200, 60));
            QVERIFY(f->AllFontsBox->rowHeight(row) > 0);
            QVERIFY(f->CharsPaintBox->width() > 0);
        }
    }

    void theyPrint()
    {
        MainFormFixture f;
        FontPrinting printing;
        const QString pdf = fontDir()->filePath(QStringLiteral("catalog.pdf"));
        printing.printDialog = [&](QPrinter &printer) -> std::optional<int> {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return 1;
        };
        FontPrintout::Input input;
        input.entries = f->AllFontsBox->items();
        input.charsetCaption = QStringLiteral("Default");
        input.sampleSize = 12;
        input.sampleText = QStringLiteral("Sample");
        printing.printFonts(input);
        QVERIFY(QFile(pdf).size() > 1000);
    }
};

int main(int argc, char **argv)
{
    if (!installBrokenFonts())
        return 1;
    Application app(argc, argv);
    TestBrokenFonts t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_brokenfonts.moc"
