#include "support/MainFormFixture.h"

#include "app/FontList.h"
#include "platform/Application.h"
#include "platform/Commands.h"
#include "platform/OwnerDrawListBox.h"

#include <QAbstractButton>
#include <QToolButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString &pdf) { return run("pdftotext", {"-layout", pdf, "-"}); }

QString pdfInfo(const QString &pdf, const QString &key)
{
    const QRegularExpression re("^" + key + ":\\s*(.*)$", QRegularExpression::MultilineOption);
    return re.match(run("pdfinfo", {pdf})).captured(1).trimmed();
}

// Height in points of the first word box reading `word` (pdftotext -bbox).
// The first page rendered by poppler at a low resolution.
QImage firstPage(const QString &pdf)
{
    const QString stem = pdf + QStringLiteral("-page");
    run("pdftoppm", {"-r", "40", "-f", "1", "-l", "1", "-png", "-singlefile", pdf, stem});
    return QImage(stem + QStringLiteral(".png"));
}

// Pixels darker than mid-grey inside r.
int darkPixels(const QImage &img, const QRect &r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom() && y < img.height(); ++y)
        for (int x = r.left(); x <= r.right() && x < img.width(); ++x)
            n += qGray(img.pixel(x, y)) < 128;
    return n;
}

double wordHeight(const QString &pdf, const QString &word)
{
    const QRegularExpression re(
        "<word xMin=\"[\\d.]+\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"([\\d.]+)\">" +
        QRegularExpression::escape(word) + "</word>");
    const auto m = re.match(run("pdftotext", {"-bbox", pdf, "-"}));
    return m.hasMatch() ? m.captured(2).toDouble() - m.captured(1).toDouble() : -1;
}

// Runs `inspect` on the modal dialog of type D once it is shown.
template <typename D> void whenShown(std::function<void(D *)> inspect)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, inspect] {
        if (auto *d = qobject_cast<D *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            inspect(d);
            // A failed check returns early; never leave the dialog open.
            if (d->isVisible())
                d->reject();
        }
    });
    timer->start();
}

// A control the dialog offers, with its option part unfolded.
bool offered(const QWidget *w)
{
    return w && w->isVisible() && w->isEnabled();
}

void unfoldOptions(QDialog *d)
{
    for (auto *b : d->findChildren<QPushButton *>())
        if (b->text() == QPrintDialog::tr("&Options >>"))
            b->click();
}

} // namespace

class TestFontPrinting : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString pdfPath(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void init() { Application::errorPresenter = nullptr; }

    // Ctrl+P prints the narrowed list with the display parameters in force,
    // at the printer's resolution.
    void printsShownList()
    {
        MainFormFixture f;
        OwnerDrawListBox *list = f->AllFontsBox;
        QVERIFY(list->count() > 4);
        const QStringList shown = {list->itemText(1), list->itemText(3)};
        const auto rowCentre = [list](int row) {
            return list->visualRect(list->model()->index(row, 0)).center();
        };
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(3));
        QTest::mouseClick(f->SelectedFontsButton, Qt::LeftButton);
        QCOMPARE(list->items(), shown);
        f->SampleTextEdit->setText("Wavy sample");

        const QString pdf = pdfPath("shown.pdf");
        int asked = 0;
        f->Printing.printDialog = [&](QPrinter &p) -> std::optional<int> {
            ++asked;
            p.setOutputFileName(pdf);
            return 1;
        };
        list->setFocus();
        QTest::keyClick(list, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(asked, 1);

        QCOMPARE(pdfInfo(pdf, "Title"), QString("Quorvel - Printing Fonts"));
        QCOMPARE(pdfInfo(pdf, "Pages"), QString("1"));
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains("Quorvel - 2 fonts"), qPrintable(text));
        // The labels' blanks are glyph advances, which pdftotext squeezes.
        QVERIFY(text.contains(QRegularExpression("\\nCharset: +Default\\n")));
        QVERIFY(text.contains(QRegularExpression("\\nSize: +12\\n")));
        QVERIFY(text.contains(QRegularExpression("\\nSample: +Wavy sample\\n")));
        const qsizetype first = text.indexOf(shown[0]), second = text.indexOf(shown[1], first + 1);
        QVERIFY(first > 0 && second > first);
        // The samples go on paper as outlines, so only the info line is
        // text; the right half of the two rows under the header is inked.
        QCOMPARE(text.count("Wavy sample"), 1);
        const QImage page = firstPage(pdf);
        QVERIFY(!page.isNull());
        const QRect samples(page.width() / 2 + 4, page.height() / 8, page.width() / 2 - 8, page.height() / 12);
        QVERIFY(darkPixels(page, samples) > 20);
        QVERIFY(QRegularExpression("\\n\\s+1\\s*\\f?\\s*$").match(text).hasMatch());

        // 20 and 12 points on paper; a word's box is its size or a little
        // more, depending on the face.
        const double header = wordHeight(pdf, "Quorvel");
        const double info = wordHeight(pdf, "Charset:");
        QVERIFY2(header >= 19.5 && header < 28, qPrintable(QString::number(header)));
        QVERIFY2(info >= 11.5 && info < 17, qPrintable(QString::number(info)));
    }

    // The platform dialog offers the printers with PDF output and the copies,
    // no page range, selection or collate; the count chosen is offered again
    // next time, and cancelling prints nothing.
    void realPrintDialog()
    {
        MainFormFixture f;
        const QString pdf = pdfPath("copies.pdf");
        bool inspected = false;
        whenShown<QPrintDialog>([&](QPrintDialog *d) {
            inspected = true;
            auto *printers = d->findChild<QComboBox *>("printers");
            QVERIFY(printers);
            QVERIFY(printers->findText("Print to File (PDF)") >= 0);
            printers->setCurrentIndex(printers->findText("Print to File (PDF)"));
            unfoldOptions(d);
            for (const char *range : {"printRange", "pageRange", "printSelection", "printCurrentPage"})
                QVERIFY2(!offered(d->findChild<QAbstractButton *>(range)), range);
            auto *copies = d->findChild<QSpinBox *>("copies");
            QVERIFY(copies && offered(copies));
            QCOMPARE(copies->value(), 1);
            copies->setValue(2);
            QVERIFY(!offered(d->findChild<QCheckBox *>("collate")));
            d->findChild<QLineEdit *>("filename")->setText(pdf);
            d->accept();
        });
        Commands::run(f->PrintFontsItem);
        QVERIFY(inspected);
        // Both jobs went to the same file; each holds one copy.
        QCOMPARE(pdfInfo(pdf, "Pages"), QString("1"));
        QCOMPARE(pdfText(pdf).count("Quorvel - "), 1);
        QFile::remove(pdf);

        inspected = false;
        whenShown<QPrintDialog>([&](QPrintDialog *d) {
            inspected = true;
            QCOMPARE(d->findChild<QSpinBox *>("copies")->value(), 2);
            d->reject();
        });
        Commands::run(f->PrintFontsItem);
        QVERIFY(inspected);
        QVERIFY(!QFile::exists(pdf));
    }

    void cancelChangesNothing()
    {
        MainFormFixture f;
        QPrinter &printer = f->Printing.printer();
        printer.setOutputFileName(pdfPath("cancel.pdf"));
        f->Printing.printDialog = [](QPrinter &) { return std::optional<int>(); };
        Commands::run(f->PrintFontsItem);
        QVERIFY(!QFile::exists(pdfPath("cancel.pdf")));
        QCOMPARE(printer.docName(), QString());
    }

    void unopenablePrinterIsReported()
    {
        MainFormFixture f;
        QStringList shown;
        Application::errorPresenter = [&](const QString &text) { shown << text; };
        const QString pdf = pdfPath("no-such-dir/x.pdf");
        f->Printing.printDialog = [&](QPrinter &p) -> std::optional<int> {
            p.setOutputFileName(pdf);
            return 2;
        };
        Commands::run(f->PrintFontsItem);
        QCOMPARE(shown, QStringList{"Printer selected is not valid."});
        QVERIFY(!QFile::exists(pdf));
    }

    // What the setup dialog chooses holds for every later printout of the
    // run; its real dialog opens on the same printer and cancels cleanly.
    void printerSetup()
    {
        MainFormFixture f;
        bool inspected = false;
        whenShown<QPageSetupDialog>([&](QPageSetupDialog *d) {
            inspected = true;
            QCOMPARE(d->printer(), &f->Printing.printer());
            d->reject();
        });
        Commands::run(f->PrinterSetupItem);
        QVERIFY(inspected);
        QCOMPARE(f->Printing.printer().pageLayout().orientation(), QPageLayout::Portrait);

        f->Printing.setupDialog = [](QPrinter &p) { p.setPageOrientation(QPageLayout::Landscape); };
        Commands::run(f->PrinterSetupItem);
        const QString pdf = pdfPath("landscape.pdf");
        f->Printing.printDialog = [&](QPrinter &p) -> std::optional<int> {
            p.setOutputFileName(pdf);
            return 1;
        };
        Commands::run(f->PrintFontsItem);
        const QString size = pdfInfo(pdf, "Page size");
        QVERIFY2(size.startsWith("842 x 595"), qPrintable(size));
    }
};

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestFontPrinting t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_fontprinting.moc"
