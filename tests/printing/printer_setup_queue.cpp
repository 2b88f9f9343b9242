// Printer Setup under a private CUPS scheduler with two queues, run by
// tests/e2e/test_printer_setup.sh: the queue, paper and orientation chosen
// reach the next Print Fonts, which is laid out at that queue's resolution,
// and a queue is laid out as a file when the spooler's library is missing.
#include "PrintChecks.h"
#include "support/MainFormFixture.h"

#include "platform/Application.h"
#include "platform/Commands.h"
#include "platform/CupsLibraryTesting.h"
#include "platform/QtPrinter.h"
#include "printing/PrinterSetupDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QProcess>
#include <QTransform>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextStream>

#include <cstring>

using namespace PrintChecks;

namespace {

// Run as a child with the spooler's library file and a queue: prints the
// resolution a job on that queue is laid out at. The library is opened once
// per process, so each file needs a process of its own.
constexpr char ResolutionFlag[] = "--resolution-with";

int printResolution(const char *libraryFile, const QString &queue)
{
    CupsLibraryTestAccess::setFileName(libraryFile);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(queue);
    if (printer.printerName() != queue)
        return 2;   // Qt does not see the queue: the figure would mean nothing
    QTextStream(stdout) << QtPrinter::resolutionFor(printer) << '\n';
    return 0;
}

} // namespace

class TestPrinterSetupQueue : public QObject {
    Q_OBJECT
private slots:
    void chosenQueuePrints()
    {
        const QString out = qEnvironmentVariable("QUORVEL_DRAFT_OUT");
        QVERIFY2(!out.isEmpty(), "run by test_printer_setup.sh");
        MainFormFixture f;
        QCOMPARE(f->Printing.printer().printerName(), QString("QuorvelPDF"));

        bool inspected = false;
        whenShown<PrinterSetupDialog>([&](PrinterSetupDialog *d) {
            inspected = true;
            QCOMPARE(d->PrinterBox->currentText(), QString("QuorvelPDF"));
            QVERIFY(d->PrinterBox->findText(PrinterSetupDialog::fileEntry()) >= 0);
            QCOMPARE(d->PaperBox->count(), 1);   // the default queue takes A4 only
            d->PrinterBox->setCurrentIndex(d->PrinterBox->findText("QuorvelDraft"));
            QCOMPARE(d->PaperBox->count(), 2);
            QCOMPARE(d->PaperBox->currentText(), QPageSize(QPageSize::A4).name());
            d->PaperBox->setCurrentIndex(d->PaperBox->findText(QPageSize(QPageSize::A5).name()));
            QTest::mouseClick(d->LandscapeButton, Qt::LeftButton);
            QTest::mouseClick(d->Buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        Commands::run(f->PrinterSetupItem);
        QVERIFY(inspected);
        QCOMPARE(QtPrinter::resolutionFor(f->Printing.printer()), 600);

        // The print dialog opens on the queue chosen; Enter prints there.
        inspected = false;
        whenShown<QPrintDialog>([&](QPrintDialog *d) {
            inspected = true;
            QCOMPARE(d->findChild<QComboBox *>("printers")->currentText(), QString("QuorvelDraft"));
            d->accept();
        });
        Commands::run(f->PrintFontsItem);
        QVERIFY(inspected);

        QTRY_VERIFY_WITH_TIMEOUT(!pdfInfo(out, "Pages").isEmpty(), 20000);
        // A5 paper, the page turned onto it: the header runs up the sheet.
        const QString size = pdfInfo(out, "Page size");
        QVERIFY2(size.startsWith("420 x 595"), qPrintable(size));
        const QRectF header = wordBox(out, "Quorvel");
        QVERIFY2(header.height() > 2 * header.width(), qPrintable(QStringLiteral("%1 x %2").arg(header.width()).arg(header.height())));
        // 600 dpi: the 3-pixel rule is 3 pixels thick at that resolution.
        const QImage page = renderPage(out, 600).transformed(QTransform().rotate(90));
        const QList<int> rule = lineRows(page, isBlue);
        QVERIFY2(rule.size() == 3 && rule.last() - rule.first() == 2, qPrintable(show(rule)));
    }

    // The 600 dpi queue asked through a library file that is missing or is
    // not the spooler's: the job is laid out at the file resolution, as
    // for no queue, and nothing is said. The first row, the real library,
    // shows that a child reads the queue's own resolution.
    void resolutionWithoutTheLibrary_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("dpi");
        QTest::newRow("the spooler's library") << "libcups.so.2" << 600;
        QTest::newRow("no such file") << "/nonexistent/libcups.so.2" << int(QtPrinter::FileResolution);
        QTest::newRow("a library without its functions") << "libz.so.1" << int(QtPrinter::FileResolution);
    }
    void resolutionWithoutTheLibrary()
    {
        QFETCH(QString, file);
        QFETCH(int, dpi);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(ResolutionFlag), file, "QuorvelDraft"});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray errors = child.readAllStandardError();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, errors.constData());
        QCOMPARE(child.readAllStandardOutput().trimmed().toInt(), dpi);
        // Nothing about the library or its functions (Qt may warn of its own).
        QVERIFY2(!errors.contains("cups") && !errors.contains(QFile::encodeName(file)), errors.constData());
    }
};

int main(int argc, char **argv)
{
    Application app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], ResolutionFlag) == 0)
        return printResolution(argv[2], QString::fromLocal8Bit(argv[3]));
    TestPrinterSetupQueue t;
    return QTest::qExec(&t, argc, argv);
}

#include "printer_setup_queue.moc"
