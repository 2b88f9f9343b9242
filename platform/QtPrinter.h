#pragma once

#include "Printer.h"
#include "platform/Canvas.h"

#include <QPainter>

class QPrinter;

// The printer object on a QPrinter: each job is one QPainter session on the
// printer, and the canvas draws through that painter in device pixels at
// the resolution resolutionFor() picks for the printer.
class QtPrinter : public Printer {
public:
    explicit QtPrinter(QPrinter &printer);
    ~QtPrinter() override;

    void setTitle(const QString &title) override;
    // Every job asks the device for one copy: the copies are jobs of their
    // own, so a device that makes copies by itself must not repeat each.
    void beginDoc() override;
    void newPage() override;
    void endDoc() override;

    // The device resolution a job on `printer` is laid out at: the queue's
    // own default resolution when the spooler reports one, else 300 dpi.
    static int resolutionFor(const QPrinter &printer);
    static constexpr int FileResolution = 300;

    int pageNumber() const override { return m_page; }
    int pageWidth() const override;
    int pageHeight() const override;
    Canvas &canvas() override { return m_canvas; }

private:
    QPrinter &m_printer;
    QPainter m_painter;
    Canvas m_canvas;
    int m_page = 0;
};
