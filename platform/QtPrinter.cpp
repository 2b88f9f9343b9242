#include "QtPrinter.h"

#include "platform/CupsLibrary.h"
#include "platform/Errors.h"

#include <QPrinter>

namespace {

// The default resolution the spooler reports for a queue, in dots per inch;
// 0 when there is no such queue, it reports none or the spooler's library
// cannot be loaded.
int spoolerResolution(const QString &queue)
{
    const CupsLibrary *cups = CupsLibrary::get();
    if (!cups)
        return 0;
    const QByteArray name = queue.toUtf8();
    cups_dest_t *dest = cups->getNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
    if (!dest)
        return 0;
    int dpi = 0;
    if (cups_dinfo_t *info = cups->copyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
        if (ipp_attribute_t *a = cups->findDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution")) {
            int y = 0;
            ipp_res_t units = IPP_RES_PER_INCH;
            const int x = cups->getResolution(a, 0, &y, &units);
            const int perInch = units == IPP_RES_PER_CM ? (x * 254 + 50) / 100 : x;
            // Anything outside what printers really do is a broken report.
            if (perInch >= 72 && perInch <= 9600)
                dpi = perInch;
        }
        cups->freeDestInfo(info);
    }
    cups->freeDests(1, dest);
    return dpi;
}

} // namespace

// The printout's offsets and pens are whole device pixels. At Qt's 1200 dpi
// for a file, the 3-pixel rule and the 1-pixel dotted lines come out as
// hairlines and the 13-pixel gap under the rule is a quarter of a
// millimetre. A PDF file has no device of its own, so it is laid out at
// 300 dpi, the resolution of common office printers, where the rule is a
// quarter of a millimetre thick and every line shows on screen at 100%; a
// queue is laid out at the resolution it prints at.
int QtPrinter::resolutionFor(const QPrinter &printer)
{
    if (printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty())
        if (const int dpi = spoolerResolution(printer.printerName()))
            return dpi;
    return FileResolution;
}

QtPrinter::QtPrinter(QPrinter &printer) : m_printer(printer), m_canvas(printer.resolution()) {}

QtPrinter::~QtPrinter()
{
    // A job left open by an error is dropped rather than sent half done.
    if (m_painter.isActive()) {
        m_canvas.end();
        m_printer.abort();
        m_painter.end();
    }
}

void QtPrinter::setTitle(const QString &title)
{
    m_printer.setDocName(title);
}

void QtPrinter::beginDoc()
{
    m_printer.setCopyCount(1);
    m_printer.setResolution(resolutionFor(m_printer));
    if (!m_painter.begin(&m_printer))
        throw QuorvelError(QStringLiteral("Printer selected is not valid"));
    // Point sizes convert with the resolution the job really has, which the
    // chosen printer may have changed since this object was made.
    m_canvas.setDpiY(m_printer.resolution());
    m_canvas.begin(&m_painter, QRect(0, 0, pageWidth(), pageHeight()));
    m_page = 1;
}

void QtPrinter::newPage()
{
    m_printer.newPage();
    ++m_page;
}

void QtPrinter::endDoc()
{
    m_canvas.end();
    m_painter.end();
}

int QtPrinter::pageWidth() const
{
    return m_printer.width();
}

int QtPrinter::pageHeight() const
{
    return m_printer.height();
}
