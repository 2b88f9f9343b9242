#pragma once

#include <QObject>

class QSocketNotifier;

// The desktop session's end reaches the program as one request, on the
// event loop: SIGTERM (sent at logout and shutdown) and the session
// manager's request to commit data and quit. Before it is passed on, open
// menus and modal dialogs are closed as Escape would close them, so that the
// program can end as its Exit command ends it. SIGKILL still ends the
// process at once.
class SessionEnd : public QObject {
    Q_OBJECT
public:
    // One at a time: it takes SIGTERM over while it lives.
    explicit SessionEnd(QObject *parent = nullptr);
    ~SessionEnd() override;

    // Closes popups and modal dialogs, then sends ending().
    void end();

signals:
    void ending();

private:
    void signalArrived();

    QSocketNotifier *m_notifier = nullptr;
};
