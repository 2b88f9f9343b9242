#pragma once

#include <QElapsedTimer>
#include <QString>
#include <chrono>
#include <memory>

class QProgressDialog;
class QWidget;

// The progress of a printout: a dialog naming the page being printed, with
// Cancel, shown once the printout has run for a moment. Between rows the
// printout asks it whether to go on, and it lets the program handle its
// events now and then, so the windows repaint while pages are made.
class PrintProgress {
public:
    PrintProgress(QWidget *parent, std::chrono::milliseconds showAfter);
    ~PrintProgress();

    // Before each row of page `page`: false once the user has cancelled.
    bool proceed(int page);
    // Cancels as the dialog's Cancel button does.
    void cancel();
    bool cancelled() const;

    static QString labelText(int page);

private:
    // Long enough to keep the cost per row small, short enough that the
    // windows answer at once.
    static constexpr int EventInterval = 30;   // ms

    std::unique_ptr<QProgressDialog> m_dialog;
    std::chrono::milliseconds m_showAfter;
    QElapsedTimer m_running;
    QElapsedTimer m_sinceEvents;
    int m_page = 0;
};
