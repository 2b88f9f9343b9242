/*
 * Lets the user pick a print queue or PDF output, a paper and an orientation for a QPrinter. The
 * constructor builds the widgets and selects what the printer has now; a change of queue refills
 * the paper list through fillPapers(). The combo boxes' item data carries the choice: a queue's
 * name, or an empty string for the file entry, and a QPageSize for a paper. The printer is written
 * to in accept(), once the user has pressed OK.
 */
#include "PrinterSetupDialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>

namespace {

// The papers offered for a PDF file, which takes any size.
const QPageSize::PageSizeId FilePapers[] = {
    QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::B5,
    QPageSize::Letter, QPageSize::Legal, QPageSize::Executive, QPageSize::Tabloid,
};

// Compares sizes, not names, so a paper that a queue lists under another name still matches. Gives
// the first match, or -1 when there is none.
int indexOfPaper(const QComboBox *box, const QPageSize &paper)
{
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).value<QPageSize>().isEquivalentTo(paper))
            return i;
    return -1;
}

} // namespace

PrinterSetupDialog::PrinterSetupDialog(QPrinter &printer, QWidget *parent)
    : QDialog(parent), m_printer(printer)
{
    setObjectName(QStringLiteral("PrinterSetupDialog"));
    setWindowTitle(QStringLiteral("Printer Setup"));

    PrinterBox = new QComboBox(this);
    PrinterBox->setObjectName(QStringLiteral("PrinterBox"));
    for (const QString &queue : QPrinterInfo::availablePrinterNames())
        PrinterBox->addItem(queue, queue);
    PrinterBox->addItem(fileEntry(), QString());
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat || printer.printerName().isEmpty();
    // findData() gives -1 for a queue that is no longer installed; the first entry is taken then,
    // and the file entry makes sure there is one.
    const int current = toFile ? PrinterBox->count() - 1 : PrinterBox->findData(printer.printerName());
    PrinterBox->setCurrentIndex(std::max(current, 0));

    PaperBox = new QComboBox(this);
    PaperBox->setObjectName(QStringLiteral("PaperBox"));
    fillPapers(printer.pageLayout().pageSize());
    // Connected after the first fill, so selecting the printer above does not refill the list. The
    // chosen paper is copied out of the box before fillPapers() clears it.
    connect(PrinterBox, &QComboBox::currentIndexChanged, this, [this] {
        fillPapers(PaperBox->currentData().value<QPageSize>());
    });

    PortraitButton = new QRadioButton(QStringLiteral("&Portrait"), this);
    PortraitButton->setObjectName(QStringLiteral("PortraitButton"));
    LandscapeButton = new QRadioButton(QStringLiteral("&Landscape"), this);
    LandscapeButton->setObjectName(QStringLiteral("LandscapeButton"));
    auto *orientation = new QButtonGroup(this);
    orientation->addButton(PortraitButton);
    orientation->addButton(LandscapeButton);
    (printer.pageLayout().orientation() == QPageLayout::Landscape ? LandscapeButton : PortraitButton)
        ->setChecked(true);
    auto *orientationRow = new QHBoxLayout;
    orientationRow->addWidget(PortraitButton);
    orientationRow->addWidget(LandscapeButton);
    orientationRow->addStretch();

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->setObjectName(QStringLiteral("Buttons"));
    // accept() is virtual, so OK runs the override below, which sets up the printer before
    // closing.
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("P&rinter:"), PrinterBox);
    form->addRow(QStringLiteral("P&aper:"), PaperBox);
    form->addRow(QStringLiteral("Orientation:"), orientationRow);
    form->addRow(Buttons);
}

QList<QPageSize> PrinterSetupDialog::papersFor(const QString &queue)
{
    if (!queue.isEmpty())
        return QPrinterInfo::printerInfo(queue).supportedPageSizes();
    QList<QPageSize> papers;
    for (QPageSize::PageSizeId id : FilePapers)
        papers << QPageSize(id);
    return papers;
}

QString PrinterSetupDialog::chosenQueue() const
{
    return PrinterBox->currentData().toString();
}

// Tries the paper to keep, then the queue's default; for a file, a kept paper missing from the
// list is added at its end. Going from a queue on A4 to the file entry finds A4 at index 1. A
// queue that lists no papers leaves the box empty with no current index, and accept() then sets no
// page size.
void PrinterSetupDialog::fillPapers(const QPageSize &keep)
{
    const QString queue = chosenQueue();
    PaperBox->clear();
    for (const QPageSize &paper : papersFor(queue))
        PaperBox->addItem(paper.name(), QVariant::fromValue(paper));
    int index = indexOfPaper(PaperBox, keep);
    if (index < 0 && !queue.isEmpty())
        index = indexOfPaper(PaperBox, QPrinterInfo::printerInfo(queue).defaultPageSize());
    if (index < 0 && queue.isEmpty() && keep.isValid()) {
        // A file takes the paper the printer had, even an uncommon one.
        PaperBox->addItem(keep.name(), QVariant::fromValue(keep));
        index = PaperBox->count() - 1;
    }
    PaperBox->setCurrentIndex(std::max(index, 0));
}

void PrinterSetupDialog::accept()
{
    const QString queue = chosenQueue();
    if (queue.isEmpty()) {
        m_printer.setOutputFormat(QPrinter::PdfFormat);
    } else {
        // An empty file name turns output to a file off, so the pages go to the queue.
        m_printer.setOutputFileName(QString());
        m_printer.setPrinterName(queue);
    }
    // Paper and orientation after the printer, which brings its own.
    if (PaperBox->currentIndex() >= 0)
        m_printer.setPageSize(PaperBox->currentData().value<QPageSize>());
    m_printer.setPageOrientation(LandscapeButton->isChecked() ? QPageLayout::Landscape
                                                              : QPageLayout::Portrait);
    QDialog::accept();
}
