#pragma once

#include "support/RecordingCanvas.h"
#include "platform/Printer.h"

#include <QList>
#include <QString>

// A printer that keeps what each job drew, page by page, on a recording
// canvas with the page size the test gives.
class RecordingPrinter : public Printer {
public:
    using Page = QList<RecordingCanvas::Op>;
    struct Job {
        QString title;
        QList<Page> pages;
    };

    RecordingPrinter(int width, int height) : m_width(width), m_height(height) {}

    QList<Job> jobs;
    RecordingCanvas surface;

    void setTitle(const QString &title) override { m_title = title; }
    void beginDoc() override;
    void newPage() override;
    void endDoc() override;
    int pageNumber() const override { return m_page; }
    int pageWidth() const override { return m_width; }
    int pageHeight() const override { return m_height; }
    Canvas &canvas() override { return surface; }

private:
    void closePage();

    int m_width, m_height;
    QString m_title;
    int m_page = 0;
    bool m_open = false;
};
