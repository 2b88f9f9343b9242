#include "platform/SessionEnd.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <csignal>

class TestSessionEnd : public QObject {
    Q_OBJECT
private slots:
    // SIGTERM becomes one request on the event loop; the process lives on.
    void sigtermReachesTheLoop()
    {
        SessionEnd end;
        QSignalSpy ending(&end, &SessionEnd::ending);
        QCOMPARE(::raise(SIGTERM), 0);
        QCOMPARE(ending.count(), 0);   // not inside the handler
        QVERIFY(ending.wait(5000));
        QCOMPARE(ending.count(), 1);
    }

    // Menus and modal dialogs open at the end are closed first, so that the
    // loops they run return before the request is passed on.
    void closesMenusAndDialogs()
    {
        SessionEnd end;
        QStringList order;
        connect(&end, &SessionEnd::ending, this, [&order] {
            order << (QApplication::activeModalWidget() || QApplication::activePopupWidget()
                          ? QStringLiteral("ending with a window open")
                          : QStringLiteral("ending"));
        });
        QDialog outer, inner;
        QMenu menu;
        menu.addAction(QStringLiteral("Item"));
        QTimer::singleShot(0, &outer, [&] {
            QTimer::singleShot(0, &inner, [&] {
                QTimer::singleShot(0, &menu, [&] { ::raise(SIGTERM); });
                menu.exec(QPoint(10, 10));
                order << QStringLiteral("menu closed");
            });
            order << (inner.exec() == QDialog::Rejected ? QStringLiteral("inner rejected") : QStringLiteral("inner accepted"));
        });
        order << (outer.exec() == QDialog::Rejected ? QStringLiteral("outer rejected") : QStringLiteral("outer accepted"));
        QTRY_COMPARE(order, QStringList({"ending", "menu closed", "inner rejected", "outer rejected"}));
    }
};

QTEST_MAIN(TestSessionEnd)
#include "test_sessionend.moc"
