#include "QtPrinter.h"

#include "platform/Errors.h"

#include <QPrinter>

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
