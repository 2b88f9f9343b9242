#pragma once

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <functional>

// Runs open, which shows a modal dialog and waits for it, and calls inside
// with the dialog once it is up and active. A dialog still open when inside
// returns (a check failed) is rejected, so a test never hangs on it.
// Returns whether a modal dialog came up at all.
inline bool whileModal(const std::function<void()> &open, const std::function<void(QDialog *)> &inside)
{
    bool seen = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        seen = true;
        (void)QTest::qWaitForWindowActive(d);
        inside(d);
        if (d->isVisible())
            d->reject();
    });
    timer.start(0);
    open();
    return seen;
}
