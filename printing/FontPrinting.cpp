#include "FontPrinting.h"

#include "platform/QtPrinter.h"
#include "platform/Errors.h"

#include <QApplication>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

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
    checkPrinter();
    QPrinter &p = printer();
    if (m_copies > 0)
        p.setCopyCount(m_copies);
    const std::optional<int> copies = printDialog(p);
    if (!copies)
        return;
    m_copies = *copies;

    QtPrinter device(p);
    FontPrintout(device, input).print(*copies);
}

void FontPrinting::printerSetup()
{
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

} // namespace

std::optional<int> FontPrinting::showPrintDialog(QPrinter &printer)
{
    FontPrintDialog dialog(&printer, QApplication::activeWindow());
    // The PDF file entry stays: it is the printer that always exists.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return printer.copyCount();
}

void FontPrinting::showSetupDialog(QPrinter &printer)
{
    QPageSetupDialog dialog(&printer, QApplication::activeWindow());
    dialog.exec();
}
