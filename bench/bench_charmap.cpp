// Costs of the character map: one grid paint, and one magnifier move (the
// measuring of both fonts, the label and the panel) with and without an
// auto-scroll step. Prints name=value lines, times in milliseconds.
//
//   bench_charmap [family]       (default: DejaVu Sans, else the first font)
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise, with
// a settings directory of its own so the user's settings stay untouched.
#include "RunTimes.h"
#include "app/FontList.h"
#include "platform/Application.h"
#include "platform/OwnerDrawListBox.h"
#include "platform/PaintBox.h"
#include "text/ProcessSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

void mouse(QWidget *w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, p, w->mapToGlobal(p), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void report(const char *name, double value)
{
    std::printf("%s=%.3f\n", name, value);
}

} // namespace

int main(int argc, char **argv)
{
    applyTextProcessSettings();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QDir(config.path()).absolutePath().toLocal8Bit());

    Application app(argc, argv);
    TMainForm form;
    form.resize(658, 500);
    form.show();
    QCoreApplication::processEvents();

    const QStringList families = form.AllFontsBox->items();
    QString family = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("DejaVu Sans");
    int row = int(families.indexOf(family));
    if (row < 0)
        row = 0;
    form.AllFontsBox->setItemIndex(row);
    form.AllFontsBoxClick();
    std::printf("family=%s\nfamilies=%lld\n", qPrintable(form.currentFont()), qlonglong(families.size()));

    PaintBox *box = form.CharsPaintBox;
    QScrollBar *h = form.CharMap->horizontalScrollBar();
    const int runs = 60;

    form.FCharMapSize = 12;
    box->repaintNow();
    QCoreApplication::processEvents();
    report("grid_paint_ms", timeRuns(runs, [&](int) { box->repaintNow(); }).median);
    form.FCharMapSize = 24;
    box->repaintNow();
    QCoreApplication::processEvents();
    report("grid_paint_ms_size24", timeRuns(runs, [&](int) { box->repaintNow(); }).median);
    form.FCharMapSize = 12;
    box->repaintNow();
    QCoreApplication::processEvents();

    for (const int popup : {32, 200}) {
        form.FPopupCharSize = popup;
        h->setValue(0);
        QCoreApplication::processEvents();
        // Two cells in the visible part: the moves re-place the magnifier
        // without scrolling.
        const QPoint a(5, 5), b(40, 25);
        mouse(box, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
        const double still = timeRuns(runs, [&](int i) {
            mouse(box, QEvent::MouseMove, i % 2 ? a : b, Qt::NoButton, Qt::LeftButton);
            QCoreApplication::processEvents();   // the paints the move asked for
        }).median;
        // Past the right edge and back: every move takes an auto-scroll step.
        const QPoint far(form.CharMap->width() + 40, 5);
        const double scrolling = timeRuns(runs, [&](int i) {
            mouse(box, QEvent::MouseMove, i % 2 ? a : far, Qt::NoButton, Qt::LeftButton);
            QCoreApplication::processEvents();
        }).median;
        mouse(box, QEvent::MouseButtonRelease, a, Qt::NoButton, Qt::NoButton);
        const QByteArray s = QByteArray::number(popup);
        report(("magnifier_move_ms_popup" + s).constData(), still);
        report(("magnifier_scroll_move_ms_popup" + s).constData(), scrolling);
    }
    return 0;
}
