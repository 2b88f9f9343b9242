#pragma once

#include <QObject>

class QWidget;

// For the font list benchmark: when QUORVEL_BENCH_EXIT_AFTER_PAINT is set,
// prints how long the process took from its start to the end of the main
// window's first paint ("first_paint_ms=..." on standard output) and ends
// the run.
class FirstPaintProbe : public QObject {
    Q_OBJECT
public:
    // Watches the window when the variable is set; does nothing otherwise.
    static void installIfRequested(QWidget *window);
    // This process's peak resident memory (VmHWM) in KiB, -1 if unknown.
    static long peakKb();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FirstPaintProbe(QWidget *window);
    void report();

    QWidget *m_window;
    bool m_reportPosted = false;
};
