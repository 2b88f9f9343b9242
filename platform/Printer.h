#pragma once

#include <QString>

class Canvas;

// The printer object the printout draws through: a job is a sequence of
// pages, each a canvas in device pixels on which fonts are given in points
// at the printer's own resolution.
class Printer {
public:
    virtual ~Printer() = default;

    // The document name each job goes to the spooler under.
    virtual void setTitle(const QString &title) = 0;
    // Opens a job on its first page (page number 1). Throws QuorvelError
    // when the printer cannot be opened for drawing.
    virtual void beginDoc() = 0;
    // Ends the current page and starts the next.
    virtual void newPage() = 0;
    virtual void endDoc() = 0;

    virtual int pageNumber() const = 0;
    // The printable area in device pixels; (0, 0) is its top-left corner.
    virtual int pageWidth() const = 0;
    virtual int pageHeight() const = 0;

    // The page's drawing surface; its font and pens stay from one job to
    // the next.
    virtual Canvas &canvas() = 0;
};
