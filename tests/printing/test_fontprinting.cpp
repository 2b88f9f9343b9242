#include "support/MainFormFixture.h"

#include "app/FontList.h"
#include "platform/Application.h"
#include "platform/Canvas.h"
#include "platform/Commands.h"
#include "text/FontSystem.h"
#include "platform/OwnerDrawListBox.h"
#include "text/TextEngine.h"
#include "text/TextEngineTesting.h"
#include "printing/PrinterSetupDialog.h"
#include "PrintChecks.h"

#include <QAbstractButton>
#include <QToolButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QRawFont>
#include <QPrinter>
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

using namespace PrintChecks;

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


// The bounding box of the dark pixels of `area` in `img`; empty if none.
QRect inkBox(const QImage &img, const QRect &area)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(img.pixel(x, y)) < 160)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Whether two pictures of ink (cut to their bounding boxes) are one
// drawing: the same size to a pixel, and every pixel of each dark where
// the other has dark pixels beside it, light where it has light ones.
bool sameInk(const QImage &a, const QImage &b)
{
    if (std::abs(a.width() - b.width()) > 2 || std::abs(a.height() - b.height()) > 2)
        return false;
    const auto covered = [](const QImage &one, const QImage &other) {
        int misses = 0;
        for (int y = 0; y < one.height(); ++y)
            for (int x = 0; x < one.width(); ++x) {
                const bool dark = qGray(one.pixel(x, y)) < 96, light = qGray(one.pixel(x, y)) > 224;
                if (!dark && !light)
                    continue;
                bool found = false;
                for (int dy = -2; dy <= 2 && !found; ++dy)
                    for (int dx = -2; dx <= 2 && !found; ++dx) {
                        const QPoint q(x + dx, y + dy);
                        const int g = other.rect().contains(q) ? qGray(other.pixel(q)) : 255;
                        found = dark ? g < 160 : g > 160;
                    }
                misses += !found;
            }
        return misses;
    };
    return covered(a, b) + covered(b, a) == 0;
}

// A text drawn by Qt's own layout in a family at px pixels, on a PDF at
// 300 dpi as the printout is, rendered at that resolution and cut to its
// ink.
QImage qtOnPaper(const QString &pdf, const QString &family, int px, const QString &text)
{
    {
        QPdfWriter writer(pdf);
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QSizeF(400, 150), QPageSize::Point));
        writer.setPageMargins(QMarginsF());
        QPainter painter(&writer);
        QFont font(family);
        font.setPixelSize(px);
        font.setStyleStrategy(QFont::NoFontMerging);
        font.setHintingPreference(QFont::PreferNoHinting);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(px, px * 2), text);
    }
    const QImage page = renderPage(pdf, 300);
    return page.copy(inkBox(page, page.rect()));
}

} // namespace

class TestFontPrinting : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString pdfPath(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void init() { Application::errorPresenter = nullptr; }

    // The program starts to its first paint without the spooler's library:
    // it and the libraries it loads are opened when a print needs them. The
    // loader's own list must name the print support Qt links, or it said
    // nothing this test could trust.
    void startsWithoutSpoolerLibrary()
    {
        const QString binary = qEnvironmentVariable("QUORVEL_BINARY");
        if (binary.isEmpty())
            QSKIP("QUORVEL_BINARY is not set");
        QTemporaryDir home;
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("QUORVEL_BENCH_EXIT_AFTER_PAINT"), QStringLiteral("1"));
        env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
        program.setProcessEnvironment(env);
        program.start(binary, {});
        QVERIFY(program.waitForFinished(120000));
        QVERIFY(program.readAllStandardOutput().contains("first_paint_ms="));
        const QByteArray loaded = program.readAllStandardError();
        QVERIFY(loaded.contains("libQt6PrintSupport.so"));
        QVERIFY2(!loaded.contains("libcups"), "the spooler's library is loaded at start");
    }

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
        const QImage page = renderPage(pdf, 40);
        QVERIFY(!page.isNull());
        int inked = 0;
        for (int y = page.height() / 8; y < page.height() / 8 + page.height() / 12; ++y)
            for (int x = page.width() / 2 + 4; x < page.width() - 4; ++x)
                inked += isDark(page.pixel(x, y));
        QVERIFY(inked > 20);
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

    // The setup dialog opens on the printer's current choice; OK makes the
    // paper and orientation chosen the printer's for every later printout
    // of the run, Cancel leaves them.
    void printerSetup()
    {
        MainFormFixture f;
        bool inspected = false;
        whenShown<PrinterSetupDialog>([&](PrinterSetupDialog *d) {
            inspected = true;
            // No print queue here: the file is the one printer.
            QCOMPARE(d->PrinterBox->count(), 1);
            QCOMPARE(d->PrinterBox->currentText(), PrinterSetupDialog::fileEntry());
            QVERIFY(QPageSize(d->PaperBox->currentData().value<QPageSize>())
                        .isEquivalentTo(f->Printing.printer().pageLayout().pageSize()));
            QVERIFY(d->PortraitButton->isChecked());
            d->PaperBox->setCurrentIndex(d->PaperBox->findText(QPageSize(QPageSize::A5).name()));
            QTest::mouseClick(d->LandscapeButton, Qt::LeftButton);
            QTest::mouseClick(d->Buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        Commands::run(f->PrinterSetupItem);
        QVERIFY(inspected);

        // The platform's print dialog keeps the paper chosen.
        const QString pdf = pdfPath("a5.pdf");
        whenShown<QPrintDialog>([&](QPrintDialog *d) {
            d->findChild<QLineEdit *>("filename")->setText(pdf);
            d->accept();
        });
        Commands::run(f->PrintFontsItem);
        const QString size = pdfInfo(pdf, "Page size");
        QVERIFY2(size.startsWith("595 x 420"), qPrintable(size));

        inspected = false;
        whenShown<PrinterSetupDialog>([&](PrinterSetupDialog *d) {
            inspected = true;
            QCOMPARE(d->PaperBox->currentText(), QPageSize(QPageSize::A5).name());
            QVERIFY(d->LandscapeButton->isChecked());
            d->PaperBox->setCurrentIndex(d->PaperBox->findText(QPageSize(QPageSize::Letter).name()));
            QTest::mouseClick(d->PortraitButton, Qt::LeftButton);
            QTest::mouseClick(d->Buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        Commands::run(f->PrinterSetupItem);
        QVERIFY(inspected);
        const QPageLayout layout = f->Printing.printer().pageLayout();
        QVERIFY(layout.pageSize().isEquivalentTo(QPageSize(QPageSize::A5)));
        QCOMPARE(layout.orientation(), QPageLayout::Landscape);
    }

    // A PDF file is laid out at 300 dpi: the 3-pixel rule is 3 pixels thick
    // on a page rendered at that resolution, and at 100% (72 dpi) the rule
    // and every dotted row line still show, which at 1200 dpi they do not.
    void paperReadsWell()
    {
        MainFormFixture f;
        const int rows = f->AllFontsBox->count();
        const QString pdf = pdfPath("lines.pdf");
        f->Printing.printDialog = [&](QPrinter &p) -> std::optional<int> {
            p.setOutputFileName(pdf);
            return 1;
        };
        Commands::run(f->PrintFontsItem);
        QCOMPARE(pdfInfo(pdf, "Pages"), QString("1"));

        const QImage full = renderPage(pdf, 300);
        const QList<int> rule = lineRows(full, isBlue);
        QVERIFY2(rule.size() == 3 && rule.last() - rule.first() == 2, qPrintable(show(rule)));

        const QImage page = renderPage(pdf, 72);
        QVERIFY2(lineRows(page, isBlue).size() >= 1, "no rule at 100%");
        const QList<int> lines = lineRows(page, isDark);
        QVERIFY2(lines.size() == rows, qPrintable(QStringLiteral("%1 rows, lines at %2").arg(rows).arg(show(lines))));
    }

    // The rows' samples are rendered ahead on the helper threads: printing
    // renders few of their outlines here (only a few glyphs of a face open
    // already are not worth a copy of it), and the pages are those of a
    // printout that renders them all here. Each size is printed first where
    // it is counted, so that no outline is in the cache already.
    void samplesRenderedAhead()
    {
        MainFormFixture f;
        TextEngine &engine = FontSystem::instance().engine();
        const int threads = TextEngineTestAccess::threads(engine);
        const auto print = [&](int helpers, const QString &size, const QString &name) {
            TextEngineTestAccess::setThreads(engine, helpers);
            f->SampleSizeBox->setCurrentText(size);
            const QString pdf = pdfPath(name);
            f->Printing.printDialog = [&](QPrinter &p) -> std::optional<int> {
                p.setOutputFileName(pdf);
                return 1;
            };
            const int before = TextEngineTestAccess::rendersHere(engine);
            Commands::run(f->PrintFontsItem);
            TextEngineTestAccess::setThreads(engine, threads);
            return std::pair(TextEngineTestAccess::rendersHere(engine) - before, renderPage(pdf, 100));
        };
        const auto [aloneHere, alone] = print(1, QStringLiteral("29"), QStringLiteral("alone.pdf"));
        const auto [aheadHere, ahead] = print(4, QStringLiteral("27"), QStringLiteral("ahead.pdf"));
        QVERIFY2(aloneHere > 40 && aheadHere * 4 < aloneHere,
                 qPrintable(QStringLiteral("%1 rendered here with helpers, %2 without").arg(aheadHere).arg(aloneHere)));
        const auto [plainHere, plain] = print(1, QStringLiteral("27"), QStringLiteral("plain.pdf"));
        QVERIFY(!ahead.isNull());
        QCOMPARE(ahead, plain);
    }

    // The printout's sample column lays a text of mixed scripts and
    // directions out as every view does: the words in their order, the
    // Hebrew right to left, the digits left to right, as Qt's own layout
    // puts them (and not as the letters come, left to right).
    void mixedTextOnPaper()
    {
        MainFormFixture f;
        OwnerDrawListBox *list = f->AllFontsBox;
        const QString family = QStringLiteral("DejaVu Sans");
        const int row = int(list->items().indexOf(family));
        QVERIFY(row >= 0);
        list->setTopIndex(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
        QTest::mouseClick(f->SelectedFontsButton, Qt::LeftButton);
        QCOMPARE(list->items(), QStringList{family});
        const QString text = QStringLiteral("abc שלום 123");
        f->SampleTextEdit->setText(text);
        f->SampleSizeBox->setCurrentText("24");
        const QString pdf = pdfPath("mixed.pdf");
        f->Printing.printDialog = [&](QPrinter &p) -> std::optional<int> {
            p.setOutputFileName(pdf);
            return 1;
        };
        Commands::run(f->PrintFontsItem);
        const QImage page = renderPage(pdf, 300);
        QVERIFY(!page.isNull());
        // The row lies between the rule and the line under it; its sample
        // in the page's right half.
        const QList<int> rule = lineRows(page, isBlue), lines = lineRows(page, isDark);
        QVERIFY(!rule.isEmpty());
        const auto under = std::find_if(lines.cbegin(), lines.cend(), [&](int y) { return y > rule.last() + 1; });
        QVERIFY(under != lines.cend());
        const QRect band(page.width() / 2, rule.last() + 2, page.width() / 2 - 1, *under - rule.last() - 3);
        const QImage printed = page.copy(inkBox(page, band));
        QVERIFY(!printed.isNull());
        const int px = 24 * 300 / 72;
        const QImage qt = qtOnPaper(pdfPath("mixed-qt.pdf"), family, px, text);
        QVERIFY2(sameInk(printed, qt), qPrintable(QStringLiteral("printed %1x%2, Qt %3x%4")
                                                      .arg(printed.width()).arg(printed.height())
                                                      .arg(qt.width()).arg(qt.height())));
        // The same letters left to right in the order they come look
        // otherwise: the comparison tells them apart.
        const QImage logical = qtOnPaper(pdfPath("mixed-logical.pdf"), family, px,
                                         QStringLiteral("\u202D") + text + QStringLiteral("\u202C"));
        QVERIFY(!sameInk(printed, logical));
    }

    // On paper a sample is its outlines at the size asked for, however
    // large (the screen's bound on sizes stops at 2,048 pixels): an H of 600
    // and of 1,600 points on a 300 dpi PDF is as tall as the face's H at
    // that size.
    void largeSamplesOnPaper_data()
    {
        QTest::addColumn<int>("points");
        QTest::newRow("600 pt") << 600;
        QTest::newRow("1,600 pt") << 1600;
    }
    void largeSamplesOnPaper()
    {
        QFETCH(int, points);
        const QString family = QStringLiteral("DejaVu Sans");
        const QString pdf = pdfPath(QStringLiteral("large-%1.pdf").arg(points));
        {
            QPdfWriter writer(pdf);
            writer.setResolution(300);
            writer.setPageSize(QPageSize(QSizeF(points * 1.2, points * 1.4), QPageSize::Point));
            writer.setPageMargins(QMarginsF());
            QPainter painter(&writer);
            Canvas canvas(300);
            canvas.setFont(FontSpec::sample(family, points, 0, FontStyle{}));
            canvas.begin(&painter, QRect(0, 0, writer.width(), writer.height()));
            canvas.textOut(0, 0, QStringLiteral("H"));
            canvas.end();
        }
        constexpr int Dpi = 36;
        const QImage page = renderPage(pdf, Dpi);
        QVERIFY(!page.isNull());
        const double measured = inkBox(page, page.rect()).height() * 72.0 / Dpi;
        // The face's own H at `points` pixels to the em is its height in points.
        const FontSystem::ResolvedFace face = FontSystem::instance().resolve(FontSpec::sample(family, 12, 0, FontStyle{}));
        const QRawFont raw(face.file, points);
        QVERIFY(raw.isValid());
        const QList<quint32> h = raw.glyphIndexesForString(QStringLiteral("H"));
        QVERIFY(h.size() == 1);
        const double expected = raw.pathForGlyph(h[0]).boundingRect().height();
        QVERIFY2(std::abs(measured - expected) <= 2 * 72.0 / Dpi + expected * 0.01,
                 qPrintable(QStringLiteral("%1 pt tall, the face's H is %2 pt").arg(measured).arg(expected)));
    }

    // A long printout shows its page in a progress dialog. Cancel there, or
    // closing the window, ends the job on page 2 with nothing more printed
    // and no further copy; a second Print Fonts meanwhile does nothing.
    void progressAndCancel_data()
    {
        QTest::addColumn<bool>("closeWindow");
        QTest::newRow("Cancel button") << false;
        QTest::newRow("window closed") << true;
    }
    void progressAndCancel()
    {
        QFETCH(bool, closeWindow);
        MainFormFixture f;
        f->SampleSizeBox->setCurrentText("144");
        QCOMPARE(f->FSampleSize, 144);
        const QString whole = pdfPath("whole.pdf"), cut = pdfPath("cut.pdf");
        QString target = whole;
        int asked = 0;
        f->Printing.printDialog = [&](QPrinter &p) -> std::optional<int> {
            ++asked;
            p.setOutputFileName(target);
            return 2;
        };
        f->Printing.progressDelay = std::chrono::milliseconds(0);
        Commands::run(f->PrintFontsItem);
        const int wholePages = pdfInfo(whole, "Pages").toInt();
        QVERIFY2(wholePages > 2, qPrintable(QString::number(wholePages)));

        target = cut;
        QStringList labels;
        bool acted = false;
        QTimer poll;
        poll.setInterval(0);
        connect(&poll, &QTimer::timeout, [&] {
            auto *d = QApplication::activeModalWidget();
            auto *progress = d ? d->findChild<QLabel *>() : nullptr;
            if (!progress || d->objectName() != "PrintProgress" || !d->isVisible() || acted)
                return;
            if (labels.isEmpty() || labels.last() != progress->text())
                labels << progress->text();
            if (progress->text() != "Printing page 2")
                return;
            acted = true;
            Commands::run(f->PrintFontsItem);   // the dialog is modal; the command still must not nest
            if (closeWindow)
                f->close();
            else
                QTest::mouseClick(d->findChild<QPushButton *>(), Qt::LeftButton);
        });
        poll.start();
        Commands::run(f->PrintFontsItem);
        poll.stop();
        QVERIFY(acted);
        QCOMPARE(asked, 2);
        QCOMPARE(labels, (QStringList{"Printing page 1", "Printing page 2"}));
        // Both copies would write this file; the first one ended on page 2.
        QCOMPARE(pdfInfo(cut, "Pages"), QString("2"));
        QCOMPARE(pdfText(cut).count("Quorvel - "), 2);
        QVERIFY(!f->Printing.busy());
        QCOMPARE(f->isVisible(), !closeWindow);
    }
};

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestFontPrinting t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_fontprinting.moc"
