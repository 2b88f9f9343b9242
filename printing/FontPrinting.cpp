#include "FontPrinting.h"

#include "PrintProgress.h"
#include "PrinterSetupDialog.h"
#include "platform/QtPrinter.h"
#include "platform/Errors.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScopedValueRollback>

FontPrinting::FontPrinting() : printDialog(showPrintDialog), setupDialog(showSetupDialog) {}

FontPrinting::~FontPrinting() = default;

QPrinter &FontPrinting::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

// A PDF file is always offered, so with no print queue at all the dialogs
// still open on PDF output; only a printer object that the printing layer
// itself reports unusable stops them.
void FontPrinting::checkPrinter()
{
    if (!printer().isValid())
        throw QuorvelError(QStringLiteral("There is no default printer currently selected"));
}

void FontPrinting::printFonts(const FontPrintout::Input &input)
{
    if (m_busy)
        return;
    const QScopedValueRollback busy(m_busy, true);
    checkPrinter();
    QPrinter &p = printer();
    if (m_copies > 0)
        p.setCopyCount(m_copies);
    const std::optional<int> copies = printDialog(p);
    if (!copies)
        return;
    m_copies = *copies;

    QtPrinter device(p);
    PrintProgress progress(QApplication::activeWindow(), progressDelay);
    const QScopedValueRollback current(m_progress, &progress);
    FontPrintout(device, input).print(*copies, [&](int page) { return progress.proceed(page); });
}

void FontPrinting::cancel()
{
    if (m_progress)
        m_progress->cancel();
}

void FontPrinting::printerSetup()
{
    if (m_busy)
        return;
    const QScopedValueRollback busy(m_busy, true);
    checkPrinter();
    setupDialog(printer());
}

namespace {

// The platform's print dialog with the printer, its properties and the
// copies. Qt has no public way to leave the page ranges out: with CUPS its
// dialog shows the range group for the spooler's own page selection exactly
// when PrintPageRange is off, whatever setOptions, setOption or setMinMax
// say. So the group is found by its object name and hidden each time the
// dialog is shown.
class FontPrintDialog : public QPrintDialog {
public:
    using QPrintDialog::QPrintDialog;
    void setVisible(bool visible) override
    {
        QPrintDialog::setVisible(visible);
        if (auto *range = findChild<QWidget *>(QStringLiteral("gbPrintRange")))
            range->hide();
    }
};

// Qt's dialog sets a print queue's paper back to the queue's default
// whatever the printer had, so the paper chosen in Printer Setup would never
// reach a queue. When the dialog ends on the same queue with its default
// paper in place of the one chosen before, the chosen paper is put back.
void keepChosenPaper(QPrinter &printer, const QString &queue, const QPageLayout &before)
{
    if (printer.outputFormat() != QPrinter::NativeFormat || queue.isEmpty()
        || printer.printerName() != queue)
        return;
    const QPageSize now = printer.pageLayout().pageSize();
    if (now.isEquivalentTo(before.pageSize())
        || !now.isEquivalentTo(QPrinterInfo::printerInfo(queue).defaultPageSize()))
        return;
    printer.setPageSize(before.pageSize());
    printer.setPageMargins(before.margins(), before.units());
}

} // namespace

std::optional<int> FontPrinting::showPrintDialog(QPrinter &printer)
{
    FontPrintDialog dialog(&printer, QApplication::activeWindow());
    // The PDF file entry stays: it is the printer that always exists.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    const QString queue = printer.outputFormat() == QPrinter::NativeFormat ? printer.printerName() : QString();
    const QPageLayout before = printer.pageLayout();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    keepChosenPaper(printer, queue, before);
    return printer.copyCount();
}

void FontPrinting::showSetupDialog(QPrinter &printer)
{
    PrinterSetupDialog dialog(printer, QApplication::activeWindow());
    dialog.exec();
}
