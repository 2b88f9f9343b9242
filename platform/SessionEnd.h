#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, sent at logout and shutdown, reaches the program as a request on
// the event loop. Before it is passed on, open menus and modal dialogs are
// closed as Escape would close them, so that the program can end as its
// Exit command ends it. SIGKILL still ends the process at once.
//
// A session manager's end of the session needs nothing here: its "die"
// message reaches the program as Qt's quit, which closes every window, the
// main window's close ending the run. Its request to commit data is not an
// end: it comes at checkpoints too, and the program goes on after those.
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
